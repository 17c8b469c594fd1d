-- Under LuaJIT: a numeric loop over t calling rivo_grapheditor.jit's getvalue
-- compiles into one loop trace, with no stitch and no abort, as LuaJIT's own
-- trace log (jit.v) shows; the same loop calling rivo.grapheditor.getvalue
-- stitches around the C call every time.
--
--   luajit jit_trace_test.lua DIR     DIR holds rivo_grapheditor.so

local dir = assert(..., "usage: luajit jit_trace_test.lua DIR")
assert(jit and pcall(require, "ffi"), "this test is for LuaJIT with its FFI")
package.cpath = dir .. "/?.so"
local second = require("rivo_grapheditor.jit").getvalue
local first = require("rivo_grapheditor").getvalue

-- A per-pixel loop as scripts write it, over every kind of column and both
-- edges, reading graph 7 and the graph of a fractional index.
local LOOP = [[
local getvalue = ...
local sum, t = 0, -0.25
for x = 1, 200000 do
    t = t + 0.0007
    if t > 1.25 then t = -0.25 end
    sum = sum + getvalue(7, t) + getvalue(12.5, t)
end
return sum
]]

local function traceLog(getvalue)
    local log = os.tmpname()
    local v = require("jit.v")
    jit.flush()
    v.on(log)
    local sum = assert(loadstring(LOOP, "=loop"))(getvalue)
    v.off()
    local file = assert(io.open(log))
    local text = file:read("*a")
    file:close()
    os.remove(log)
    return text, sum
end

local secondLog, secondSum = traceLog(second)
local firstLog, firstSum = traceLog(first)
assert(secondSum == firstSum, "the loops read the same numbers")

local problems = {}
if not secondLog:find("%[TRACE%s+%d+ loop:3 loop%]") then
    problems[#problems + 1] = "the loop over the second getvalue is no loop trace"
end
for line in secondLog:gmatch("[^\n]+") do
    if line:find("stitch") or line:find("TRACE %-%-%-") then
        problems[#problems + 1] = "the second getvalue's loop: " .. line
    end
end
if not firstLog:find("stitch") then
    problems[#problems + 1] = "the loop over the first getvalue does not stitch: LuaJIT compiled a C API call?"
end
if #problems > 0 then
    error(table.concat(problems, "\n") .. "\n--- trace log, second getvalue:\n" .. secondLog ..
          "--- trace log, first getvalue:\n" .. firstLog, 0)
end
print("rivo_grapheditor.jit's getvalue: one loop trace, no stitch, no abort; the first getvalue stitches")
