-- Graph 1 of the editor as a tone curve applied to every pixel of a picture.
--
-- In the editor, graph 1 (the title ends in [1/64]) takes a pixel's
-- brightness as it comes, black at the left edge to white at the right edge,
-- to its new brightness, black at the bottom edge to white at the top edge.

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

-- Which module: this one loads rivo_grapheditor.jit, the entry
-- luaopen_rivo_grapheditor_jit. Its getvalue gives the same numbers as
-- rivo_grapheditor's; where the script engine's lua51.dll is LuaJIT's,
-- LuaJIT compiles it together with a loop such as the one below, and a call
-- costs about as much as reading a Lua table. That holds only while the loop
-- calls nothing LuaJIT cannot compile. If your loop also calls the host's C
-- functions (to read or write each pixel, say), LuaJIT runs it in its
-- interpreter, which calls rivo_grapheditor's getvalue faster: load that
-- module instead, with the entry luaopen_rivo_grapheditor in the line above
-- (require "rivo_grapheditor" in the lines for the folder). Under Lua 5.1
-- both give the same C function.

-- The graph that shapes the tones: the number in the editor's title, less 1.
local GRAPH = 0
local floor = math.floor

-- Tones count bytes of brightness in place, buf[0] to buf[count - 1], each
-- from 0 (black) to 255 (white): a byte b becomes the graph's value at
-- b / 255, times 255, rounded to a whole byte. Under LuaJIT buf is best an
-- FFI array of bytes, such as ffi.cast("uint8_t *", pixels) of the pixels
-- your script engine hands over; under Lua 5.1 a table of numbers from
-- buf[0] on. For pixels of several bytes (blue, green, red, alpha), tone the
-- colour bytes and leave the alpha byte as it is.
local function tone(buf, count)
    local getvalue = grapheditor.getvalue
    for i = 0, count - 1 do
        buf[i] = floor(getvalue(GRAPH, buf[i] / 255) * 255 + 0.5)
    end
end

-- On every frame, call tone with the picture's bytes and their count, in
-- the words of your script engine.
return tone
