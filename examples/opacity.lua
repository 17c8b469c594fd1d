-- Graph 1 of the editor as the opacity of an object that fades in.
--
-- In the editor, graph 1 (the title ends in [1/64]) runs from the object's
-- first frame at the left edge to its last frame at the right edge; the
-- bottom edge is transparent, the top edge opaque. Draw a curve that starts
-- flat and rises late, and the object eases in that way.

-- Where Lua finds the plug-in: the folder into which you unpacked
-- rivo_grapheditor.auf, the host's plug-in folder. Change this line to yours.
local plugin_folder = [[C:\your\plug-in\folder]]
package.cpath = plugin_folder .. [[\?.auf;]] .. package.cpath
local grapheditor = require "rivo_grapheditor"
-- Or, in place of the two lines above, load the plug-in file itself:
-- local grapheditor = assert(package.loadlib(plugin_folder .. [[\rivo_grapheditor.auf]], "luaopen_rivo_grapheditor"))()

-- The graph that shapes the opacity: the number in the editor's title, less 1.
local GRAPH = 0

-- The opacity at t, the time since the object's start divided by its length
-- (0 on its first frame, 1 on its last): from 0, transparent, to 1, opaque.
local function opacity(t)
    return grapheditor.getvalue(GRAPH, t)
end

-- On every frame, give the object's opacity the value opacity(t), in the
-- words of your script engine. If it counts opacity from 0 to 255 or in
-- percent, multiply by 255 or by 100.
--
-- In the preview that comes with the plug-in's sources (run it with
-- bash scripts/run.sh --script examples/opacity.lua), which sets the global
-- table preview, the example shows the opacity over the object's time
-- instead: 101 values from t = 0 to 1, plotted left to right.
if type(preview) == "table" then
    local opacities = {}
    for k = 0, 100 do
        opacities[k + 1] = opacity(k / 100)
    end
    return opacities
end
return opacity
