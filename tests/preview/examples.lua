-- The shipped examples as a script engine would use them: each one, run
-- whole where there is no preview's table, gives its function of t, read
-- here at t = 0, 1/100, ..., 1. The returned numbers are the 101 opacities
-- and then the 101 sizes.
-- The preview puts this script's folder first in package.path.
local here = package.path:match("^(.-)%?%.lua")
local values = {}
local shown = preview
preview = nil
for _, name in ipairs {"opacity", "size"} do
    local shape = dofile(here .. "..\\..\\examples\\" .. name .. ".lua")
    for k = 0, 100 do
        values[#values + 1] = shape(k / 100)
    end
end
preview = shown
return values
