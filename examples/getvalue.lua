-- Graph 1 of the editor read at five moments of an effect, from its start
-- (t = 0) to its end (t = 1).

-- Where Lua finds the plug-in: the folder into which you unpacked
-- rivo_grapheditor.auf, the host's plug-in folder. Change this line to yours.
-- require also sets the global table rivo.grapheditor.
local plugin_folder = [[C:\your\plug-in\folder]]
package.cpath = plugin_folder .. [[\?.auf;]] .. package.cpath
local grapheditor = require "rivo_grapheditor"
-- Or, in place of the two lines above, load the plug-in file itself:
-- local grapheditor = assert(package.loadlib(plugin_folder .. [[\rivo_grapheditor.auf]], "luaopen_rivo_grapheditor"))()

local values = {}
for i = 0, 4 do
    local t = i / 4
    values[#values + 1] = grapheditor.getvalue(0, t)
end
return values
