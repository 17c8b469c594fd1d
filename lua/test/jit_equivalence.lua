-- The comparison of rivo_grapheditor.jit's getvalue with rivo.grapheditor's,
-- shared by the Linux test (jit_equivalence_test.lua) and the Windows suite,
-- which carries it as a string and runs it with no module search path.
-- Returns a table of two functions, each returning the number of pairs it
-- compared and raising an error that lists the first differences:
--   compare(fast, slow, seed, pairs, namedToo)  every named argument pair
--       (when namedToo) and `pairs` seeded random ones;
--   afterEdit(fast, slow, index)  graph index at every column and beyond,
--       fast called first: right after an edit it meets the table stale.
-- Two results are the same when their bits are, the sign of zero included;
-- any NaN equals any NaN.

local INF, NAN = 1 / 0, 0 / 0

-- The next double above x, for finite x >= 0: x plus one unit in the last
-- place (the smallest subnormal at 0).
local function above(x)
    if x == 0 then
        return 2 ^ -1074
    end
    local _, e = math.frexp(x)
    return x + 2 ^ math.max(e - 53, -1074)
end

local function below(x)
    if x <= 0 then
        return -above(-x)
    end
    local m, e = math.frexp(x)
    return x - 2 ^ math.max(e - (m == 0.5 and 54 or 53), -1074)
end

-- Indexes of every kind: graphs, fractions on both sides of each edge, the
-- integer limits of both word sizes, strings Lua converts and ones it does
-- not, and values that are no number at all.
local INDEXES = {
    0, 1, 2, 5, 62, 63, 0.5, 5.7, 63.5, 63.9999, 64 - 2 ^ -47, 64, 64.5, 65, 100,
    -0.0, -0.5, -0.9999, -1, -1.5, -2, -63, -64,
    2 ^ 31 - 1, 2 ^ 31, 2 ^ 31 + 3, -2 ^ 31, -2 ^ 31 - 1, -2 ^ 31 + 5,
    2 ^ 32, 2 ^ 32 + 5, 2 ^ 32 + 63.5, -2 ^ 32 + 5, 2 ^ 52 + 5, 2 ^ 53, 2 ^ 53 + 2, 2 ^ 63, 2 ^ 63 + 2 ^ 11,
    -2 ^ 63, 2 ^ 64 + 2 ^ 12, 1e300, -1e300, INF, -INF, NAN,
    "0", "5", "5.9", " 7 ", "63.99", "64", "-1", "-0.5", "0x10", "0x3f", "1e1", "2e0",
    "4294967301", "inf", "nan", "abc", "", " ", "5x",
    false, true, {}, print,
}

-- t at every column's first value and the values around it, beyond both
-- edges, the integer limits of the position, and what is no number.
local function namedTimes()
    local list = {
        0, -0.0, 0.5, 1, 2 ^ -1074, -2 ^ -1074, 0.0019, -0.5 / 511, -1 / 511, below(-1 / 511),
        above(-1 / 511), 511.5 / 511, 512 / 511, below(512 / 511), 1.5, 2, -0.5, -1, -2, 1e6, -1e6,
        2 ^ 31 / 511, below(2 ^ 31 / 511), above(2 ^ 31 / 511), -2 ^ 31 / 511, below(-2 ^ 31 / 511),
        2 ^ 32 / 511, 2 ^ 63 / 511, 1e300, -1e300, INF, -INF, NAN,
        "0.5", " 0.25 ", "0x1", "1e-1", "abc", "", "inf", false, true, {},
    }
    for k = 0, 512 do
        local t = k / 511
        list[#list + 1] = t
        list[#list + 1] = above(t)
        list[#list + 1] = below(t)
        -- The first t whose product truncates to k.
        local first = t
        while first * 511 >= k do
            first = below(first)
        end
        while first * 511 < k do
            first = above(first)
        end
        list[#list + 1] = first
        list[#list + 1] = below(first)
    end
    return list
end

-- Park-Miller: exact in doubles, the same sequence in every runtime.
local function generator(seed)
    local state = seed % 2147483646 + 1
    return function(n)
        state = state * 16807 % 2147483647
        return state % n
    end
end

local function show(v)
    if type(v) == "number" then
        return string.format("%.17g", v)
    elseif type(v) == "string" then
        return string.format("%q", v)
    end
    return tostring(v)
end

local function same(a, b)
    if type(a) ~= "number" or type(b) ~= "number" then
        return false
    end
    if a ~= a then
        return b ~= b
    end
    return a == b and (a ~= 0 or 1 / a == 1 / b)
end

local function compare(fast, slow, seed, pairs, namedToo)
    local differences, compared = {}, 0
    local function differ(what, a, b)
        if #differences < 10 then
            differences[#differences + 1] = what .. ": jit " .. show(a) .. ", getvalue " .. show(b)
        end
    end
    local function compare(index, t)
        compared = compared + 1
        local a, b = fast(index, t), slow(index, t)
        if not same(a, b) then
            differ("getvalue(" .. show(index) .. ", " .. show(t) .. ")", a, b)
        end
    end

    if namedToo then
        local times = namedTimes()
        for _, index in ipairs(INDEXES) do
            for _, t in ipairs(times) do
                compare(index, t)
            end
            compare(index, nil)
            local a, b = fast(index), slow(index)
            if not same(a, b) then
                differ("getvalue(" .. show(index) .. ")", a, b)
            end
        end
        for _, t in ipairs(times) do
            compare(nil, t)
        end
        if not same(fast(), slow()) then
            differ("getvalue()", fast(), slow())
        end
    end

    -- Random pairs: mostly graphs and t near 0..1, as scripts call it, with
    -- the named values mixed in.
    local random = generator(seed)
    local times = namedTimes()
    for _ = 1, pairs do
        local index, t
        local kind = random(16)
        if kind < 10 then
            index = random(64)
        elseif kind < 13 then
            index = (random(70000) - 2000) / 1000
        else
            index = INDEXES[1 + random(#INDEXES)]
        end
        kind = random(8)
        if kind < 5 then
            t = (random(2147483646) - 100000000) / 1947483646
        elseif kind < 7 then
            t = times[1 + random(#times)]
        else
            t = (random(2 ^ 31 - 1) - 2 ^ 30) * 2 ^ (random(80) - 40)
        end
        compare(index, t)
    end

    if #differences > 0 then
        error(#differences .. " or more differences:\n" .. table.concat(differences, "\n"), 0)
    end
    return compared
end

local function afterEdit(fast, slow, index)
    local seen = {}
    for k = -2, 513 do
        seen[k] = fast(index, k / 511)
    end
    for k = -2, 513 do
        local want = slow(index, k / 511)
        if not same(seen[k], want) then
            error(string.format("right after an edit of graph %d: jit getvalue(%d, %d/511) = %.17g, getvalue %.17g",
                index, index, k, seen[k], want), 0)
        end
    end
    return 516
end

return {compare = compare, afterEdit = afterEdit}
