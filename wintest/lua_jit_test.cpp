// rivo_grapheditor.jit in the host's process: its getvalue gives the first
// module's numbers for every kind of argument while the user edits, loads
// and resets graphs; under LuaJIT it is the FFI way, elsewhere the C
// function; and a loop that LuaJIT compiled sees an edit made on another
// thread while it runs.
#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "jit_equivalence_source.h"
#include "lua_support.h"
#include "plugin.h"
#include "support.h"

namespace {

// A random graph: mostly a curve the editor could make, sometimes slots it
// never makes (too few or too many points, unordered, off the scale).
Graph RandomGraph(std::mt19937 &random)
{
    Graph graph;
    memset(&graph, 0, sizeof graph);
    int32_t count = 2 + (int32_t)(random() % 31);
    std::vector<int16_t> xs = {0, 511};
    while ((int32_t)xs.size() < count) {
        int16_t x = (int16_t)(1 + random() % 510);
        if (std::find(xs.begin(), xs.end(), x) == xs.end())
            xs.push_back(x);
    }
    std::sort(xs.begin(), xs.end());
    for (int32_t i = 0; i < count; i++)
        graph.points[i] = {xs[i], (int16_t)(random() % 256)};
    graph.count = count;
    switch (random() % 12) {
    case 0: graph.count = (int32_t)(random() % 2); break;
    case 1: graph.count = 33 + (int32_t)(random() % 100); break;
    case 2: std::swap(graph.points[0], graph.points[count - 1]); break;
    case 3: graph.points[random() % count].y = (int16_t)(random() % 1000 - 400); break;
    default: break;
    }
    return graph;
}

const char kJitCheckSetUp[] =
    "local path = ...\n"
    "local second = assert(package.loadlib(path, 'luaopen_rivo_grapheditor_jit'))()\n"
    "assert(rivo == nil, 'loading rivo_grapheditor.jit makes no global')\n"
    "local first = assert(package.loadlib(path, 'luaopen_rivo_grapheditor'))()\n"
    "local again = assert(package.loadlib(path, 'luaopen_rivo_grapheditor_jit'))()\n"
    "assert(first == rivo.grapheditor and again.getvalue(64, 0.25) == 0.25)\n"
    "assert(debug.getinfo(second.getvalue, 'S').what == 'Lua' or second.getvalue == first.getvalue,\n"
    "       'where it is the C function, the second getvalue is rivo.grapheditor.getvalue itself')\n"
    "jitCheck = function(seed, pairs, named, edited)\n"
    "    local compared = 0\n"
    "    if edited >= 0 then\n"
    "        compared = equivalence.afterEdit(second.getvalue, first.getvalue, edited)\n"
    "    end\n"
    "    return compared + equivalence.compare(second.getvalue, first.getvalue, seed, pairs, named)\n"
    "end\n"
    "return debug.getinfo(second.getvalue, 'S').what == 'Lua' and 1 or 0\n";

void TheJitModulesGetvalueGivesGetvaluesNumbersWhileTheUserEdits()
{
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = NewState(lua);
    ASSERT_NE(L, nullptr);
    std::string load = std::string("equivalence = (function(...)\n") + kJitEquivalenceSource + "\nend)()\nreturn 1\n";
    ASSERT_EQ(RunChunk(lua, L, load.c_str()), 1);
    const bool luajit = LuaFixtureIsLuaJit();
    // LuaJIT's lua51.dll comes with its FFI: the compiled way.
    ASSERT_EQ(RunChunk(lua, L, kJitCheckSetUp), luajit ? 1 : 0);

    // A million pairs under LuaJIT; under Lua 5.1, where both are the one C
    // function, enough to show it.
    const int rounds = 40, pairs = (luajit ? 1000000 : 100000) / rounds;
    std::mt19937 random(20261212);
    double compared = 0;
    for (int round = 0; round < rounds; round++) {
        int edited = -1;
        switch (round % 5) {
        case 0:  // a whole project loaded
        {
            GraphSet set;
            memset(&set, 0, sizeof set);
            for (Graph &graph : set.graphs)
                graph = RandomGraph(random);
            LoadBlock(set);
            edited = (int)(random() % 64);
            break;
        }
        case 1:  // a point added with Ctrl-click on the shown graph
            ShowGraph(1 + (int)(random() % 64));
            edited = CurrentGraphNumber() - 1;
            Press(1 + (int)(random() % 510), (int)(random() % 256), true);
            Release();
            break;
        case 2:  // a point dragged: the first point up or down its edge
            edited = CurrentGraphNumber() - 1;
            Press(0, SaveBlock().graphs[edited].points[0].y);
            Move(0, (int)(random() % 256));
            Release();
            break;
        case 3:  // the shown graph reset from the menu
            edited = CurrentGraphNumber() - 1;
            SendCommand(IDM_RESET_GRAPH);
            break;
        default:  // the shown graph replaced by a load
            edited = CurrentGraphNumber() - 1;
            LoadShownGraph(RandomGraph(random));
            break;
        }
        char chunk[96];
        snprintf(chunk, sizeof chunk, "return jitCheck(%d, %d, %s, %d)", round + 1, pairs,
                 round % 10 == 0 ? "true" : "false", edited);
        double count = RunChunk(lua, L, chunk);
        ASSERT_GT(count, 0) << "round " << round;
        compared += count;
    }
    printf("rivo_grapheditor.jit with %s's lua51.dll: %.0f argument pairs the same as getvalue's in %d rounds of "
           "edits\n", luajit ? "LuaJIT" : "Lua 5.1", compared, rounds);
    lua.lua_close(L);
}

// Graph 10 flat at value 0, its table current, read by a loop over
// rivo_grapheditor.jit's getvalue; 100 ms into the loop another thread loads
// a block in which it is flat at 255, as a host may load a project on a
// thread of its own. The loop must meet the new value: under LuaJIT a state
// read once for the whole compiled loop would keep it on the old table for
// ever (here: for the loop's bound, about 5 s of calls, and fail).
const char kWatch[] =
    "local getvalue, limit = ...\n"
    "for i = 1, limit do\n"
    "    if getvalue(9, (i % 512) * (1 / 511)) ~= 0 then\n"
    "        return i\n"
    "    end\n"
    "end\n"
    "return 0\n";

struct LaterLoad {
    GraphSet set;
    DWORD delay;
};

DWORD WINAPI LoadLater(void *argument)
{
    LaterLoad *load = static_cast<LaterLoad *>(argument);
    Sleep(load->delay);
    LoadBlock(load->set);
    return 0;
}

void ACompiledLoopSeesAnEditMadeOnAnotherThread()
{
    GraphSet set = DefaultBlock();
    set.graphs[9] = MakeGraph({{0, 255}, {511, 255}});
    LoadBlock(set);
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = NewState(lua);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(RunChunk(lua, L,
                       "fast = assert(package.loadlib(..., 'luaopen_rivo_grapheditor_jit'))().getvalue\n"
                       "return fast(9, 0.5)\n"),
              0);
    EXPECT_EQ(RunWith(lua, L, "return debug.getinfo(fast, 'S').what == 'Lua' and 1 or 0", ""),
              LuaFixtureIsLuaJit() ? 1 : 0);
    // The loop once with a small bound, so that LuaJIT compiles it before
    // the edit is due, and once more, timed, for a bound of about 5 s of
    // calls at this machine's pace (an emulator's is a hundredth of a
    // processor's): the edit is due after 0.1 s.
    ASSERT_EQ(lua.luaL_loadstring(L, kWatch), 0);
    double limit = 0;
    for (double calls : {1000.0, 1048576.0}) {
        LARGE_INTEGER frequency, before, after;
        QueryPerformanceFrequency(&frequency);
        lua.lua_pushvalue(L, 1);
        lua.lua_getfield(L, LUA_GLOBALSINDEX, "fast");
        lua.lua_pushnumber(L, calls);
        QueryPerformanceCounter(&before);
        ASSERT_EQ(lua.lua_pcall(L, 2, 1, 0), 0) << lua.lua_tolstring(L, -1, NULL);
        QueryPerformanceCounter(&after);
        ASSERT_EQ(lua.lua_tonumber(L, -1), 0) << "graph 10 read other than 0 before the edit";
        lua.lua_settop(L, 1);
        const double seconds = (double)(after.QuadPart - before.QuadPart) / frequency.QuadPart;
        limit = floor(calls * 5 / (seconds > 1e-6 ? seconds : 1e-6));
    }

    static LaterLoad load;
    load.set = set;
    load.set.graphs[9] = MakeGraph({{0, 0}, {511, 0}});
    load.delay = 100;
    HANDLE thread = CreateThread(NULL, 0, LoadLater, &load, 0, NULL);
    ASSERT_NE(thread, nullptr);
    lua.lua_pushvalue(L, 1);
    lua.lua_getfield(L, LUA_GLOBALSINDEX, "fast");
    lua.lua_pushnumber(L, limit);
    const int status = lua.lua_pcall(L, 2, 1, 0);
    const double seenAt = lua.lua_tonumber(L, -1);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    ASSERT_EQ(status, 0) << lua.lua_tolstring(L, -1, NULL);
    EXPECT_GT(seenAt, 0) << "a loop over rivo_grapheditor.jit's getvalue did not see an edit made on another thread";
    EXPECT_EQ(RunWith(lua, L, "return fast(9, 0.5)", ""), 1.0);
    printf("a loop over rivo_grapheditor.jit's getvalue (%s) saw another thread's edit after %.0f calls\n",
           LuaFixtureIsLuaJit() ? "LuaJIT, compiled" : "Lua 5.1, the C function", seenAt);
    lua.lua_close(L);
}

}  // namespace

void RegisterLuaJitTests()
{
    REGISTER_LUA_TEST(TheJitModulesGetvalueGivesGetvaluesNumbersWhileTheUserEdits);
    REGISTER_LUA_TEST(ACompiledLoopSeesAnEditMadeOnAnotherThread);
}
