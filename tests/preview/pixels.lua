-- The per-pixel example as a script engine would run it, with whichever
-- lua51.dll the preview was given. Returns graph 1's tone of the 101
-- brightnesses 0, 1/100, ..., 1; the runtime's own name; and which getvalue
-- rivo_grapheditor.jit gave: "FFI" (the Lua function LuaJIT compiles) or
-- "C function" (everywhere else).
-- The preview puts this script's folder first in package.path.
-- Run whole where there is no preview's table, it gives its function.
local here = package.path:match("^(.-)%?%.lua")
local shown = preview
preview = nil
local tone = dofile(here .. "..\\..\\examples\\pixels.lua")
preview = shown
local pixels = {}
for k = 0, 100 do
    pixels[k + 1] = k / 100
end
tone(pixels, #pixels)
local getvalue = require("rivo_grapheditor.jit").getvalue
local door = debug.getinfo(getvalue, "S").what == "Lua" and "FFI" or "C function"
return pixels, jit and jit.version or _VERSION, door
