-- Under LuaJIT: a numeric loop over t calling rivo_grapheditor.jit's getvalue
-- compiles into one loop trace, with no stitch and no abort, as LuaJIT's own
-- trace log (jit.v) shows; the same loop calling rivo.grapheditor.getvalue
-- stitches around the C call every time. And such a compiled loop sees an
-- edit made on another thread while it runs.
--
--   luajit jit_trace_test.lua DIR     DIR holds rivo_grapheditor.so and
--                                     rivo_grapheditor_bench.so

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

-- Graph 9 flat at value 0, its table current; 100 ms into the loop another
-- thread makes it flat at 255. The loop must meet the new value: a state
-- read once for the whole loop would keep it on the old table for ever.
local bench = dir .. "/rivo_grapheditor_bench.so"
local live = assert(package.loadlib(bench, "luaopen_rivo_grapheditor_jit"))().getvalue
local shape = assert(package.loadlib(bench, "luaopen_bench_shape"))()
local shapeLater = assert(package.loadlib(bench, "luaopen_bench_shape_later"))()
assert(shape(9, 0, 255, 511, 255) == 2 and live(9, 0.5) == 0)
local WATCH = [[
local getvalue, limit = ...
local band = bit.band
for i = 1, limit do
    if getvalue(9, band(i, 511) * (1 / 511)) ~= 0 then
        return i
    end
end
return 0
]]
local watch = assert(loadstring(WATCH, "=watch"))
watch(live, 1000)  -- compiled before the edit is due
local started = os.clock()
assert(shapeLater(100, 9, 0))
local seenAt = watch(live, 2 ^ 32)
assert(seenAt > 0 and live(9, 0.5) == 1,
    string.format("a compiled loop over the second getvalue did not see an edit made on another thread (%.1f s)",
        os.clock() - started))

print(string.format("rivo_grapheditor.jit's getvalue: one loop trace, no stitch, no abort; the first getvalue " ..
    "stitches; a compiled loop saw another thread's edit after %d calls", seenAt))
