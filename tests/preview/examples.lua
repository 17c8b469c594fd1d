-- The shipped examples as a script engine would use them: each one, run
-- whole, gives its function of t, read here at t = 0, 1/100, ..., 1. The
-- returned numbers are the 101 opacities and then the 101 sizes.
-- The preview puts this script's folder first in package.path.
-- Where the host runs the plug-in file under another name, given in
-- RIVO_PLUGIN_FILE, the examples' loading line names that file instead, as
-- the read-me tells a user who renamed it.
local here = package.path:match("^(.-)%?%.lua")
local renamed = os.getenv("RIVO_PLUGIN_FILE")
local function example(name)
    local path = here .. "..\\..\\examples\\" .. name .. ".lua"
    local file = assert(io.open(path, "rb"))
    local text = file:read("*a")
    file:close()
    if renamed then
        local count
        text, count = text:gsub('"rivo_grapheditor%.auf"', '"' .. renamed .. '"')
        assert(count == 1, name .. ".lua names rivo_grapheditor.auf in " .. count .. " lines, not in 1")
    end
    return assert(loadstring(text, "@" .. path))()
end
local values = {}
for _, name in ipairs {"opacity", "size"} do
    local shape = example(name)
    for k = 0, 100 do
        values[#values + 1] = shape(k / 100)
    end
end
return values
