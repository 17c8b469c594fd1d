-- Graph 1 of the editor as a tone curve applied to every pixel of a picture:
-- a pixel of brightness b (0 black, 1 white) becomes the graph's value at b.
--
-- A loop over every pixel calls getvalue many times a frame. This example
-- loads the module's second door, rivo_grapheditor.jit: the same getvalue
-- with the same numbers, which LuaJIT (when the script engine's lua51.dll is
-- LuaJIT's) compiles together with the loop; a compiled loop calls it in
-- about the time of reading a Lua table. Elsewhere it is the first door's
-- getvalue itself. Outside such loops, prefer rivo_grapheditor (see the
-- other examples): LuaJIT's interpreter calls it faster.

-- The plug-in the host runs, found by its file name alone: Windows hands
-- back the file the host has loaded, wherever its folder. Nothing to edit,
-- and run again on every frame it gives the same table.
local grapheditor = assert(package.loadlib("rivo_grapheditor.auf", "luaopen_rivo_grapheditor_jit"))()
-- Where that line stops the script (no plug-in runs in the script's process,
-- or the script engine has no package.loadlib), use these lines in its
-- place, with the folder that holds rivo_grapheditor.auf in the first:
-- local plugin_folder = [=[C:\your\plug-in\folder]=]
-- local plugin_search = plugin_folder .. [[\?.auf]]
-- if not package.cpath:find(plugin_search, 1, true) then package.cpath = plugin_search .. ";" .. package.cpath end
-- local grapheditor = require "rivo_grapheditor.jit"

-- The graph that shapes the tones: the number in the editor's title, less 1.
local GRAPH = 0

-- pixels[1] .. pixels[count]: the brightness of each pixel, 0 to 1, as your
-- script engine hands them over; each is replaced by its new brightness.
local function tone(pixels, count)
    local getvalue = grapheditor.getvalue
    for i = 1, count do
        pixels[i] = getvalue(GRAPH, pixels[i])
    end
    return pixels
end

-- In the preview that comes with the plug-in's sources (run it with
-- bash scripts/run.sh --luajit --script examples/pixels.lua), which sets the
-- global table preview, the example tones a grey ramp instead: one pixel for
-- each of the editor's 512 columns, from black at the left to white at the
-- right. The preview plots the ramp's new brightnesses and shows them as
-- greys below the plot.
if type(preview) == "table" then
    local ramp = {}
    for k = 0, 511 do
        ramp[k + 1] = k / 511
    end
    return tone(ramp, #ramp)
end
return tone
