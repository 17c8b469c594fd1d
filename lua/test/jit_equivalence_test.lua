-- rivo_grapheditor.jit as scripts load it, and its getvalue against the first
-- module's, in whichever interpreter runs this file:
--
--   luajit jit_equivalence_test.lua DIR [PAIRS [SEED]]
--   lua5.1 jit_equivalence_test.lua DIR [PAIRS [SEED]]
--
-- DIR holds rivo_grapheditor.so and rivo_grapheditor_bench.so (the same
-- module with an entry that shapes graphs, for the edits between the
-- comparisons). PAIRS random argument pairs (default 1000000) are compared,
-- in rounds each after an edit, plus every named pair after some of them.
-- Under LuaJIT with its FFI the second getvalue must be a Lua function (the
-- one the JIT compiles); anywhere else it must be the C function itself.

local dir, pairs, seed = ...
assert(dir, "usage: jit_equivalence_test.lua DIR [PAIRS [SEED]]")
pairs = tonumber(pairs) or 1000000
seed = tonumber(seed) or 20261212
package.cpath = dir .. "/?.so"
package.path = arg and arg[0] and arg[0]:gsub("[^/]+$", "?.lua") or "./?.lua"
local equivalence = require("jit_equivalence")
local compare = equivalence.compare

-- LuaJIT leaves its FFI's loader in package.preload; nothing has loaded it.
local hasFfi = package.preload.ffi ~= nil
assert(package.loaded.ffi == nil, "ffi loaded before the entry")
local started = os.clock()

-- --- loading: either module first, either again, globals left alone ------

-- Every module that require looks for from here on, in the order asked.
local searched = {}
table.insert(package.loaders, 1, function(name)
    searched[#searched + 1] = name
end)

-- The entry gets ffi as require would, from package.loaded or else through
-- package.preload's loader, without reading a global: require, pcall and
-- jit are traps while it runs, which a script engine might have replaced.
assert(rivo == nil)
local trapped, globals = {}, {require = require, pcall = pcall, jit = jit}
for name in next, globals do
    rawset(_G, name, function() trapped[#trapped + 1] = name end)
end
local second = globals.require("rivo_grapheditor.jit")
for name, value in next, globals do
    rawset(_G, name, value)
end
assert(#trapped == 0, "loading rivo_grapheditor.jit called the globals " .. table.concat(trapped, " "))
assert(type(second) == "table" and type(second.getvalue) == "function", "the module holds getvalue")
assert(table.concat(searched, " ") == "rivo_grapheditor.jit",
    "loading rivo_grapheditor.jit looked for: " .. table.concat(searched, " "))
assert(rivo == nil, "loading rivo_grapheditor.jit creates no global rivo")
assert(hasFfi == (type(package.loaded.ffi) == "table"), "ffi not in package.loaded as require leaves it")
local first = require("rivo_grapheditor")
assert(first == rivo.grapheditor)
local firstGetvalue = first.getvalue
local kind = debug.getinfo(second.getvalue, "S").what
if hasFfi then
    assert(kind == "Lua", "under LuaJIT with its FFI, getvalue is the compiled way, not " .. kind)
else
    assert(kind == "C", "without the FFI, getvalue is the C function")
    assert(second.getvalue == firstGetvalue, "without the FFI, getvalue is rivo.grapheditor.getvalue itself")
end

-- Again, by require and by package.loadlib from the file's path: the same
-- table and function, made once for the state; the first module's table
-- and function stay as they were.
package.loaded["rivo_grapheditor.jit"] = nil
local again = require("rivo_grapheditor.jit")
assert(again == second and again.getvalue == second.getvalue, "loading again gives the state's table")
searched = {}
local loaded = assert(package.loadlib(dir .. "/rivo_grapheditor.so", "luaopen_rivo_grapheditor_jit"))()
assert(loaded == second, "package.loadlib's entry gives the state's table")
assert(#searched == 0, "loading again looked for: " .. table.concat(searched, " "))
table.remove(package.loaders, 1)
assert(rivo.grapheditor == first and first.getvalue == firstGetvalue)
for k in next, first do
    assert(k == "getvalue", "rivo.grapheditor holds only getvalue, not " .. tostring(k))
end

-- The state's table is kept in its registry; without it the entry makes
-- one anew, as in a fresh state.
local function forgetJitModule(module)
    local registry = debug.getregistry()
    for k, v in next, registry do
        if v == module then
            registry[k] = nil
            return
        end
    end
    error("the state's rivo_grapheditor.jit table is not in its registry")
end

-- A state whose globals are guarded, as strict scripts have them: loading
-- reads none it lacks and writes none.
forgetJitModule(second)
setmetatable(_G, {
    __index = function(_, k) error("read of undefined global " .. tostring(k), 2) end,
    __newindex = function(_, k) error("write of global " .. tostring(k), 2) end,
})
local guarded = assert(package.loadlib(dir .. "/rivo_grapheditor.so", "luaopen_rivo_grapheditor_jit"))()
setmetatable(_G, nil)
assert(guarded ~= second, "made anew")
assert(debug.getinfo(guarded.getvalue, "S").what == kind)
for _, g in ipairs({second.getvalue, guarded.getvalue}) do
    assert(g(64, 0.3) == 0.3)
end

-- The one global it reads under LuaJIT is type, for the compiled getvalue;
-- where that is no function it gives the state's C getvalue instead.
forgetJitModule(guarded)
local type = type
rawset(_G, "type", 5)
local untyped = assert(package.loadlib(dir .. "/rivo_grapheditor.so", "luaopen_rivo_grapheditor_jit"))()
rawset(_G, "type", type)
assert(untyped.getvalue == firstGetvalue, "with no function type, getvalue is rivo.grapheditor.getvalue itself")

-- --- the same numbers, with the graphs changing between rounds ------------

-- The comparisons use the benchmark build of the module, whose extra entry
-- shapes graphs; its own two entries share its graph set.
local bench = dir .. "/rivo_grapheditor_bench.so"
local fast = assert(package.loadlib(bench, "luaopen_rivo_grapheditor_jit"))().getvalue
local slow = assert(package.loadlib(bench, "luaopen_rivo_grapheditor"))().getvalue
local shape = assert(package.loadlib(bench, "luaopen_bench_shape"))()
assert(debug.getinfo(fast, "S").what == kind)

-- The index table, with every graph flat at a value of its own (graph g at
-- 4g + 3, none at 0.5 x 255): each row reads the graph it names for 64-bit
-- lua_Integer, in both getvalue functions; under LuaJIT its cdata rows too.
do
    for g = 0, 63 do
        local y = 255 - (4 * g + 3)
        assert(shape(g, 0, y, 511, y) == 2)
    end
    local wrong = {}
    for _, c in ipairs(require("index_cases")) do
        if not c.luajit or jit then
            local index = c.luajit and assert(loadstring("return " .. c.luajit))() or c[1]
            local want = c[2] < 0 and 0.5 or (4 * c[2] + 3) / 255
            for name, f in next, {["rivo_grapheditor.jit"] = fast, rivo_grapheditor = slow} do
                local got = f(index, 0.5)
                if got ~= want then
                    wrong[#wrong + 1] = string.format("%s: index %s read %s, want %s", name,
                        c.luajit or tostring(index), got == 0.5 and "no graph" or "value " .. got * 255,
                        c[2] < 0 and "no graph" or "graph " .. c[2])
                end
            end
        end
    end
    assert(#wrong == 0, table.concat(wrong, "\n"))
end

local state = seed % 2147483646 + 1
local function random(n)
    state = state * 16807 % 2147483647
    return state % n
end

-- A random shape: mostly a valid curve of 2..32 points, sometimes slots
-- that no editing makes (0, 1 or unordered points, y off the scale), which
-- evaluate as the default line or by EvaluateGraph's own rules.
local function edit()
    local index = random(64)
    local count = random(10) == 0 and random(3) or 2 + random(31)
    local points, x = {}, 0
    for i = 1, count do
        if i == count and count > 1 then
            x = 511
        end
        points[#points + 1] = x
        points[#points + 1] = random(16) == 0 and random(600) - 40 or random(256)
        x = x + 1 + random(math.max(1, math.floor((511 - x) / (count - i + 1))))
        if x > 510 then
            x = 510
        end
    end
    shape(index, unpack(points))
    return index
end

local function sweepAfterEdit(index)
    return equivalence.afterEdit(fast, slow, index)
end

local rounds = math.max(1, math.min(2000, math.floor(pairs / 500)))
local compared = 0
for round = 1, rounds do
    compared = compared + sweepAfterEdit(edit())
    local share = math.floor(pairs / rounds) + (round <= pairs % rounds and 1 or 0)
    compared = compared + compare(fast, slow, seed + round, share, round % 200 == 1)
end
if jit then
    -- The interpreter's reads of the same tables.
    jit.off()
    for round = 1, 3 do
        compared = compared + sweepAfterEdit(edit())
        compared = compared + compare(fast, slow, seed - round, 2000, true)
    end
    jit.on()
end

print(string.format("%s: %d argument pairs the same in %d rounds of edits (%s, %.1f s)",
    jit and jit.version or _VERSION, compared, rounds + (jit and 3 or 0),
    hasFfi and "FFI reads" or "the C function", os.clock() - started))
