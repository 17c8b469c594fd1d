-- Graph 1 of the editor as the opacity of an object that fades in.
--
-- In the editor, graph 1 (the title ends in [1/64]) runs from the object's
-- first frame at the left edge to its last frame at the right edge; the
-- bottom edge is transparent, the top edge opaque. Draw a curve that starts
-- flat and rises late, and the object eases in that way.

-- The plug-in the host runs, found by its file name alone: Windows hands
-- back the file the host has loaded, wherever its folder. Nothing to edit,
-- and run again on every frame it gives the same table.
local grapheditor = assert(package.loadlib("rivo_grapheditor.auf", "luaopen_rivo_grapheditor"))()
-- Where that line stops the script (no plug-in runs in the script's process,
-- or the script engine has no package.loadlib), use these lines in its
-- place, with the folder that holds rivo_grapheditor.auf in the first:
-- local plugin_folder = [=[C:\your\plug-in\folder]=]
-- local plugin_search = plugin_folder .. [[\?.auf]]
-- if not package.cpath:find(plugin_search, 1, true) then package.cpath = plugin_search .. ";" .. package.cpath end
-- local grapheditor = require "rivo_grapheditor"

-- The graph that shapes the opacity: the number in the editor's title, less 1.
local GRAPH = 0

-- The opacity at t: from 0, transparent, to 1, opaque.
--
-- t is the moment of the object's life that a frame shows: the time since
-- the object's start divided by its length, t = time / length in your
-- script engine's words for them. It is 0 on the first frame, but on the
-- last of n frames only (n - 1) / n, not 1: the length runs to the end of
-- the last frame, which starts one frame's duration earlier. To reach 1 on
-- the last frame, count the frames from 0, t = frame / (frames - 1), or
-- take one frame's duration off the length,
-- t = time / (length - frame_duration).
local function opacity(t)
    return grapheditor.getvalue(GRAPH, t)
end

-- On every frame, give the object's opacity the value opacity(t), in the
-- words of your script engine. If it counts opacity from 0 to 255 or in
-- percent, multiply by 255 or by 100.
return opacity
