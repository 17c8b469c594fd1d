-- getvalue's index as scripts pass it, and the graph each reads. A whole
-- number in the int range is that graph (or none) wherever the script runs.
-- Any other number goes through the runtime's own lua_tointeger (scripts and
-- saved work may rely on it), compared with 0..63 in the width of
-- lua_Integer. With 64 bits (the x86_64 builds, Linux) both runtimes
-- truncate toward zero, and every number beyond the range stays beyond it.
-- With 32 bits (the i686 file) Lua 5.1 rounds to nearest (ties to even) and
-- keeps the low 32 bits of the sum with 1.5 x 2^52, so 63.9 is 64 and no
-- graph, 2^32 + 5 is graph 5 and infinity and NaN are graph 0, while LuaJIT
-- truncates and turns whatever lies beyond 32 bits into -2^31.
--
-- Each row: {index, the graph with 64-bit lua_Integer, with Lua 5.1's
-- 32-bit runtime, with LuaJIT's 32-bit runtime}; -1 is no graph: getvalue
-- gives t back. Read by lua/test/getvalue_test.lua, where every graph is the
-- diagonal, and by the Windows suite, which shapes every graph differently
-- and sets the x87 precision of the calling thread.
local inf, nan = math.huge, 0 / 0
return {
    {0, 0, 0, 0},
    {5, 5, 5, 5},
    {63, 63, 63, 63},
    {64, -1, -1, -1},
    {-1, -1, -1, -1},
    {2147483647, -1, -1, -1},
    {-2147483648, -1, -1, -1},
    {5.25, 5, 5, 5},
    {5.5, 5, 6, 5},
    {4.5, 4, 4, 4},
    {63.9, 63, -1, 63},
    {-0.9, 0, -1, 0},
    {64.5, -1, -1, -1},
    {2 ^ 31, -1, -1, -1},
    {-2 ^ 31 - 1, -1, -1, -1},
    {2 ^ 32 + 5, -1, 5, -1},
    {2 ^ 32, -1, 0, -1},
    {-2 ^ 32 + 5, -1, 5, -1},
    {2 ^ 53, -1, 0, -1},
    {2 ^ 63, -1, 0, -1},
    {1e300, -1, -1, -1},
    {-1e300, -1, -1, -1},
    {inf, -1, 0, -1},
    {-inf, -1, 0, -1},
    {nan, -1, 0, -1},
}
