-- The per-pixel example as a script engine would run it, with whichever
-- lua51.dll the preview was given: it tones every byte 0..255 in the buffer
-- the example names for the runtime, an FFI uint8_t array under LuaJIT, a
-- table from index 0 under Lua 5.1. Returns the toned bytes; the runtime's
-- own name; and which getvalue rivo_grapheditor.jit gave: "FFI" (the Lua
-- function LuaJIT compiles) or "C function" (everywhere else).
-- The preview puts this script's folder first in package.path.
local here = package.path:match("^(.-)%?%.lua")
local tone = dofile(here .. "..\\..\\examples\\pixels.lua")
local count = 256
local buf = jit and require("ffi").new("uint8_t[?]", count) or {}
for b = 0, count - 1 do
    buf[b] = b
end
tone(buf, count)
local toned = {}
for b = 0, count - 1 do
    toned[b + 1] = buf[b]
end
local getvalue = require("rivo_grapheditor.jit").getvalue
local kind = debug.getinfo(getvalue, "S").what == "Lua" and "FFI" or "C function"
return toned, jit and jit.version or _VERSION, kind
