-- The shipped examples as a script engine would use them: each one, run
-- whole, gives its function of t, read here at t = 0, 1/100, ..., 1. The
-- returned numbers are the 101 opacities and then the 101 sizes.
-- The preview puts this script's folder first in package.path.
local here = package.path:match("^(.-)%?%.lua")
local values = {}
for _, name in ipairs {"opacity", "size"} do
    local shape = dofile(here .. "..\\..\\examples\\" .. name .. ".lua")
    for k = 0, 100 do
        values[#values + 1] = shape(k / 100)
    end
end
return values
