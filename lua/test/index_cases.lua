-- getvalue's index as scripts pass it, and the graph each reads.
--
-- The index is first read as lua_tonumber reads it: a number as it is, a
-- string that is a number converted ("5" is 5), anything else as 0 (nil,
-- booleans, tables, strings that are no number, and under LuaJIT its cdata
-- numbers too: 5LL, 5ULL and 100LL all read graph 0). Then:
--   - NaN and numbers of magnitude 2^31 or more are no graph, on every
--     runtime and build;
--   - a whole number in (-2^31, 2^31) is that graph, or none, wherever the
--     script runs: the module converts it itself;
--   - a fractional number in (-2^31, 2^31) goes through the runtime's own
--     lua_tointeger (scripts and saved work may rely on it). With 64-bit
--     lua_Integer (the x86_64 builds, Linux) and under LuaJIT it truncates
--     toward zero. Lua 5.1's 32-bit runtime (the i686 file) rounds to
--     nearest, ties to even, by adding 1.5 x 2^52 in the x87 unit, so 2.5 is
--     graph 2, 3.5 graph 4, 2.9999999 graph 3 and 63.9 no graph; and where
--     the thread's x87 precision is 24 bits that sum keeps no bit below
--     2^29, so every such index below 2^28 in magnitude reads graph 0.
--
-- Each row: {index, the graph with 64-bit lua_Integer, with Lua 5.1's
-- 32-bit runtime, with LuaJIT's 32-bit runtime, at24 = the graph with Lua
-- 5.1's 32-bit runtime at x87 precision 24 bits where it differs}; -1 is
-- no graph: getvalue gives t back. A row with `luajit` is LuaJIT's cdata
-- number written so, made only under LuaJIT. Read by
-- lua/test/getvalue_test.lua, where every graph is the diagonal, and by the
-- Windows suite (its number rows), which shapes every graph differently and
-- sets the x87 precision of the calling thread.
local inf, nan = math.huge, 0 / 0
return {
    -- whole numbers: the graph, or none
    {0, 0, 0, 0},
    {5, 5, 5, 5},
    {63, 63, 63, 63},
    {64, -1, -1, -1},
    {-1, -1, -1, -1},
    {-0.0, 0, 0, 0},
    -- the module's own conversion ends short of 2^31 on both sides
    {-2 ^ 31 - 1, -1, -1, -1},
    {-2 ^ 31, -1, -1, -1},
    {-2 ^ 31 + 1, -1, -1, -1},
    {2 ^ 31 - 1, -1, -1, -1},
    {2 ^ 31, -1, -1, -1},
    {2 ^ 31 + 1, -1, -1, -1},
    -- beyond it no graph, where a 32-bit lua_tointeger would wrap to one
    {2 ^ 32, -1, -1, -1},
    {2 ^ 32 + 5, -1, -1, -1},
    {-2 ^ 32 + 5, -1, -1, -1},
    {2 ^ 53, -1, -1, -1},
    {2 ^ 63, -1, -1, -1},
    {1e300, -1, -1, -1},
    {-1e300, -1, -1, -1},
    {inf, -1, -1, -1},
    {-inf, -1, -1, -1},
    {nan, -1, -1, -1},
    -- fractions: the runtime's own lua_tointeger
    {5.25, 5, 5, 5, at24 = 0},
    {2.5, 2, 2, 2, at24 = 0},
    {3.5, 3, 4, 3, at24 = 0},
    {4.5, 4, 4, 4, at24 = 0},
    {5.5, 5, 6, 5, at24 = 0},
    {63.9, 63, -1, 63, at24 = 0},
    {-0.9, 0, -1, 0, at24 = 0},
    {64.5, -1, -1, -1, at24 = 0},
    {-2 ^ 31 + 0.5, -1, -1, -1},
    {2 ^ 31 - 0.5, -1, -1, -1},
    -- near whole numbers, which no conversion may take for the whole one
    {2.9999999, 2, 3, 2, at24 = 0},
    {64 - 2 ^ -47, 63, -1, 63, at24 = 0},
    {-0.9999999, 0, -1, 0, at24 = 0},
    -- what else a script may pass
    {"5", 5, 5, 5},
    {"2.5", 2, 2, 2, at24 = 0},
    {"4294967301", -1, -1, -1},
    {nil, 0, 0, 0},
    {false, 0, 0, 0},
    {true, 0, 0, 0},
    {{}, 0, 0, 0},
    {nil, 0, 0, 0, luajit = "5LL"},
    {nil, 0, 0, 0, luajit = "5ULL"},
    {nil, 0, 0, 0, luajit = "100LL"},
}
