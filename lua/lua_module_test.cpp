// The module inside an embedded Lua 5.1, sharing this program's graph set:
// the script cases once more (so the sanitizer build runs them through the
// module's code), and graphs shaped from C++ as the editor would, read by
// the next getvalue call.
#include "expected_values.h"
#include "graph.h"
#include "graph_reference.h"
#include "lua_runtime.h"

#include <gtest/gtest.h>

#include <limits>
#include <math.h>
#include <random>
#include <string>
#include <stdio.h>
#include <string.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

extern "C" int luaopen_rivo_grapheditor(lua_State *L);
extern "C" int luaopen_rivo_grapheditor_jit(lua_State *L);

namespace {

// t and the position getvalue must read it at: t * 511 truncated toward
// zero, saturating beyond 32 bits, NaN at 0.
const double kInf = std::numeric_limits<double>::infinity();
const struct {
    double t;
    int32_t position;
} kPositionOfT[] = {
    {-kInf, INT32_MIN},
    {-1e300, INT32_MIN},
    {-2, -1022},
    {-1, -511},
    {-1.5 / kMaxX, -1},
    {-1.0 / kMaxX, -1},  // exactly -1
    {-0.5 / kMaxX, 0},
    {-5e-324, 0},
    {-0.0, 0},
    {std::numeric_limits<double>::quiet_NaN(), 0},
    {0, 0},
    {5e-324, 0},
    {0.5 / kMaxX, 0},
    {1.5 / kMaxX, 1},
    {0.25, 127},
    {0.5, 255},
    {510.5 / kMaxX, 510},
    {0.999, 510},
    {1, 511},
    {511.5 / kMaxX, 511},
    {512.0 / kMaxX, 512},  // exactly 512
    {512.5 / kMaxX, 512},
    {2, 1022},
    {1e300, INT32_MAX},
    {kInf, INT32_MAX},
};

class LuaModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const GraphSet zero = {};  // as in a process without the plug-in
        StoreGraphSet(&zero);
        L = luaL_newstate();
        ASSERT_NE(L, nullptr);
        luaL_openlibs(L);
        // require "rivo_grapheditor" finds the entry linked into this program.
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        lua_pushcfunction(L, luaopen_rivo_grapheditor);
        lua_setfield(L, -2, "rivo_grapheditor");
        lua_pop(L, 2);
    }

    void TearDown() override { lua_close(L); }

    // Runs a chunk and gives its error message, or "" when it succeeded.
    std::string Run(int loaded)
    {
        if (loaded == 0 && lua_pcall(L, 0, 0, 0) == 0)
            return "";
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }

    void Require() { ASSERT_EQ(Run(luaL_loadstring(L, "require 'rivo_grapheditor'")), ""); }

    // rivo.grapheditor.getvalue(index, t), as a script calls it.
    double GetValue(double index, double t)
    {
        lua_getglobal(L, "rivo");
        lua_getfield(L, -1, "grapheditor");
        lua_getfield(L, -1, "getvalue");
        lua_pushnumber(L, index);
        lua_pushnumber(L, t);
        EXPECT_EQ(lua_pcall(L, 2, 1, 0), 0);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 3);
        return value;
    }

    // The t that lands exactly on a position: t * 511 truncates to it.
    static double At(int32_t position) { return (position + 0.5) / kMaxX; }

    lua_State *L = nullptr;
};

TEST_F(LuaModule, ScriptCasesPassInTheEmbeddedInterpreter)
{
    EXPECT_EQ(Run(luaL_loadfile(L, RIVO_LUA_TEST_SCRIPT)), "");
}

TEST_F(LuaModule, AnEditIsSeenByTheNextCall)
{
    Require();
    Graph *graph = GraphToEdit(3);
    static unsigned char block[kProjectBlockSize];

    struct Step {
        const char *what;
        void (*edit)(Graph *graph);
        int32_t position;
        int32_t value;  // on the 0..255 scale
    } steps[] = {
        {"reset", [](Graph *) { ResetAllGraphs(); }, 255, 127},
        {"point inserted at the top", [](Graph *g) { InsertPoint(g, 255, 0); }, 255, 255},
        {"left of it", [](Graph *) {}, 100, 100},
        {"point dragged to the bottom", [](Graph *g) { MovePoint(g, 1, 255, 255); }, 255, 0},
        {"point deleted", [](Graph *g) { DeletePoint(g, 1); }, 255, 127},
        {"project loaded with graph 3 falling", [](Graph *) {
             Graph falling = graphSet.graphs[3];
             falling.points[0].y = 0;
             falling.points[1].y = 255;
             StoreGraph(3, &falling);
             ProjectSave(NULL, NULL, block, NULL);
             ResetAllGraphs();
             ProjectLoad(NULL, NULL, block, kProjectBlockSize);
         }, 3, 254},
        {"graph reset", [](Graph *g) { ResetGraph(g); }, 3, 1},
    };
    for (const Step &s : steps) {
        s.edit(graph);
        EXPECT_EQ(GetValue(3, At(s.position)), s.value / 255.0) << s.what;
        EXPECT_EQ(GetValue(4, At(s.position)), ExpectedAt(ExpectedValuesOf(&graphSet.graphs[4]), s.position) / 255.0)
            << s.what << ": graph 4 moved with graph 3";
    }
}

TEST_F(LuaModule, AFullGraphIsReadAtEveryPositionThroughItsOwnIndex)
{
    Require();
    ResetAllGraphs();
    std::mt19937 random(7);
    Graph *graph = GraphToEdit(63);
    // Clicks until it is full; far more than a full graph needs, so that one
    // refused too early fails here rather than clicking for ever.
    for (int32_t click = 0; click < 1000 && graph->count < kMaxPoints; click++)
        InsertPoint(graph, (int32_t)(random() % kGraphWidth), (int32_t)(random() % kGraphHeight));
    ASSERT_EQ(graph->count, kMaxPoints) << "the graph took no more points after 1000 clicks";
    reference::Curve curve = reference::AsCurve(*graph);
    ASSERT_TRUE(reference::IsCurve(curve));

    reference::Values values;
    reference::Evaluate(curve, &values);
    for (int32_t position = 0; position <= kMaxX; position++)
        ASSERT_EQ(GetValue(63, At(position)), reference::ValueAt(values, position) / 255.0) << position;
    EXPECT_EQ(GetValue(63, -1), (kMaxValue - graph->points[0].y) / 255.0);
    EXPECT_EQ(GetValue(63, 2), (kMaxValue - graph->points[kMaxPoints - 1].y) / 255.0);
    EXPECT_EQ(GetValue(62, 0.5), 127 / 255.0);
}

// Each step writes the set as the plug-in, the host or a test does, and
// every graph is then read at every column: since the reads before it built
// every table, a write that is not marked reads stale.
TEST_F(LuaModule, EveryKindOfWriteIsSeenByTheNextCallAtEveryColumn)
{
    Require();
    static GraphSet shaped;
    std::mt19937 random(23);
    for (Graph &graph : shaped.graphs) {
        ResetGraph(&graph);
        for (int32_t i = 0; i < 12; i++)
            InsertPoint(&graph, (int32_t)(random() % kGraphWidth), (int32_t)(random() % kGraphHeight));
    }
    static unsigned char noise[kProjectBlockSize];
    for (unsigned char &byte : noise)
        byte = (unsigned char)random();

    struct Step {
        const char *what;
        void (*write)();
    } steps[] = {
        {"start-up", [] { ResetAllGraphs(); }},
        {"insert", [] { InsertPoint(GraphToEdit(3), 200, 10); }},
        {"drag", [] { MovePoint(GraphToEdit(3), 1, 300, 250); }},
        {"delete", [] { DeletePoint(GraphToEdit(3), 1); }},
        {"whole load", [] { ProjectLoad(NULL, NULL, &shaped, kProjectBlockSize); }},
        {"reset", [] { ResetGraph(GraphToEdit(40)); }},
        {"stored graph", [] { StoreGraph(1, &shaped.graphs[5]); }},
        {"partial load", [] {  // graph 0 whole, graph 1's slots but not its count
             ProjectLoad(NULL, NULL, &shaped.graphs[10], (int32_t)sizeof(Graph) + 100);
         }},
        {"hostile load", [] { ProjectLoad(NULL, NULL, noise, kProjectBlockSize); }},
        {"zero set", [] {
             static const GraphSet zero = {};
             StoreGraphSet(&zero);
         }},
    };
    for (const Step &s : steps) {
        s.write();
        for (int32_t g = 0; g < kGraphCount; g++) {
            const ExpectedValues expected = ExpectedValuesOf(&graphSet.graphs[g]);
            for (int32_t position = 0; position <= kMaxX; position++)
                ASSERT_EQ(GetValue(g, At(position)), ExpectedAt(expected, position) / 255.0)
                    << s.what << ": graph " << g << " at " << position;
            ASSERT_EQ(GetValue(g, -1), ExpectedAt(expected, -1) / 255.0) << s.what << ": graph " << g;
            ASSERT_EQ(GetValue(g, 2), ExpectedAt(expected, kGraphWidth) / 255.0) << s.what << ": graph " << g;
        }
    }
}

// t lands on the position it always did: truncated toward zero, NaN at 0,
// the rest saturating. On this graph the positions below 0, at 0, at 511
// and past 511 all give different values, since its ends are not at the
// edges (a graph only a test can write).
TEST_F(LuaModule, EveryTLandsOnItsPositionEvenOnAForeignGraph)
{
    Require();
    ResetAllGraphs();
    Graph foreign = graphSet.graphs[9];
    foreign.points[0] = {100, 100};
    foreign.points[1] = {200, 20};
    foreign.points[2] = {400, 200};
    foreign.count = 3;
    StoreGraph(9, &foreign);
    const Graph *graph = &graphSet.graphs[9];
    ASSERT_EQ(EvaluateGraph(-1, graph), 155);
    ASSERT_EQ(EvaluateGraph(0, graph), 75);
    ASSERT_EQ(EvaluateGraph(1, graph), 76);
    ASSERT_EQ(EvaluateGraph(511, graph), 0);
    ASSERT_EQ(EvaluateGraph(512, graph), 55);

    for (const auto &c : kPositionOfT) {
        // Twice: the first read may build the table, the second reads it.
        for (int k = 0; k < 2; k++)
            EXPECT_EQ(GetValue(9, c.t), EvaluateGraph(c.position, graph) / 255.0) << "t " << c.t;
    }
}

// Whatever a project load or a test wrote into the set, getvalue gives the
// graph's own evaluation at t's position, on the scale 0..1.
TEST_F(LuaModule, ForeignGraphContentsGiveTheGraphsValueAtEachPosition)
{
    Require();
    std::mt19937 random(11);
    static unsigned char block[kProjectBlockSize];
    for (int round = 0; round < 20; round++) {
        for (unsigned char &byte : block)
            byte = (unsigned char)random();
        ProjectLoad(NULL, NULL, block, kProjectBlockSize);
        if (round % 2)  // half the rounds with counts the model can read
            for (int32_t g = 0; g < kGraphCount; g++) {
                Graph graph = graphSet.graphs[g];
                graph.count = 2 + (int32_t)(random() % (kMaxPoints - 1));
                StoreGraph(g, &graph);
            }
        for (int32_t index = 0; index < kGraphCount; index++) {
            const ExpectedValues expected = ExpectedValuesOf(&graphSet.graphs[index]);
            for (const auto &c : kPositionOfT) {
                int32_t want = ExpectedAt(expected, c.position);
                ASSERT_EQ(GetValue(index, c.t), want / 255.0) << "graph " << index << ", t " << c.t;
            }
        }
    }
}

// A Lua value as a failure message shows it.
std::string Shown(lua_State *L, int index)
{
    char text[64];
    switch (lua_type(L, index)) {
    case LUA_TNUMBER: snprintf(text, sizeof text, "%.17g", lua_tonumber(L, index)); return text;
    case LUA_TSTRING: return "\"" + std::string(lua_tostring(L, index)) + "\"";
    default: return luaL_typename(L, index);
    }
}

// The index table of lua/test/index_cases.lua, with every graph flat at a
// value of its own (graph g at 4g + 3, none at 0.5 x 255), so that each row
// shows which graph it read: here lua_Integer has 64 bits (the table's
// second column). Its index values are passed as Lua values, not converted
// here first.
TEST_F(LuaModule, EveryIndexOfTheTableReadsItsGraph)
{
    Require();
    for (int32_t g = 0; g < kGraphCount; g++) {
        Graph flat = graphSet.graphs[g];
        const int16_t y = (int16_t)(kMaxValue - (4 * g + 3));
        flat.points[0] = {0, y};
        flat.points[1] = {kMaxX, y};
        flat.count = 2;
        StoreGraph(g, &flat);
    }
    ASSERT_EQ(luaL_loadfile(L, RIVO_LUA_INDEX_CASES), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    const int cases = lua_gettop(L);
    const int rows = (int)lua_objlen(L, cases);
    int run = 0;
    for (int row = 1; row <= rows; row++) {
        lua_rawgeti(L, cases, row);
        const int c = lua_gettop(L);
        lua_getfield(L, c, "luajit");
        const bool onlyLuaJit = !lua_isnil(L, -1);
        lua_rawgeti(L, c, 2);
        const int graph = (int)lua_tointeger(L, -1);
        lua_rawgeti(L, c, 1);
        const std::string index = Shown(L, -1);
        if (!onlyLuaJit) {
            run++;
            lua_getglobal(L, "rivo");
            lua_getfield(L, -1, "grapheditor");
            lua_getfield(L, -1, "getvalue");
            lua_pushvalue(L, -4);
            lua_pushnumber(L, 0.5);
            ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
            const double got = lua_tonumber(L, -1);
            const double want = graph < 0 ? 0.5 : (4 * graph + 3) / 255.0;
            EXPECT_EQ(got, want) << "index " << index << " read "
                                 << (got == 0.5 ? std::string("no graph")
                                                : "a graph of value " + std::to_string(got * 255) + "/255")
                                 << ", want " << (graph < 0 ? std::string("no graph") : "graph " + std::to_string(graph));
        }
        lua_settop(L, cases);
    }
    EXPECT_GT(run, 0) << "index_cases.lua gave no row to run";
}

// The runtime's lua_tointeger, counting the calls the module makes.
int toIntegerCalls;
lua_Integer CountedToInteger(lua_State *L, int index)
{
    toIntegerCalls++;
    return lua_tointeger(L, index);
}

// The module converts a whole index in (-2^31, 2^31) itself and leaves
// NaN and magnitudes of 2^31 or more as no graph: only a fraction in
// (-2^31, 2^31) is the runtime's own lua_tointeger's to convert, since
// runtimes round it differently (and Lua 5.1's 32-bit one after the x87
// precision of the thread). For every index of the table.
TEST_F(LuaModule, OnlyAFractionalIndexInTheIntRangeGoesToTheRuntimesIntegerConversion)
{
    Require();
    LuaModuleApi &runtime = luaRuntimePlaces[0].lua;
    const decltype(runtime.lua_tointeger) linked = runtime.lua_tointeger;
    runtime.lua_tointeger = CountedToInteger;
    ASSERT_EQ(luaL_loadfile(L, RIVO_LUA_INDEX_CASES), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    const int cases = lua_gettop(L);
    const int rows = (int)lua_objlen(L, cases);
    for (int row = 1; row <= rows; row++) {
        lua_rawgeti(L, cases, row);
        lua_rawgeti(L, -1, 1);
        const double number = lua_tonumber(L, -1);
        const bool fraction = number > -2147483648.0 && number < 2147483648.0 && number != floor(number);
        lua_getglobal(L, "rivo");
        lua_getfield(L, -1, "grapheditor");
        lua_getfield(L, -1, "getvalue");
        lua_pushvalue(L, -4);
        lua_pushnumber(L, 0.5);
        toIntegerCalls = 0;
        ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
        EXPECT_EQ(toIntegerCalls, fraction ? 1 : 0) << "index " << Shown(L, cases + 2);
        lua_settop(L, cases);
    }
    runtime.lua_tointeger = linked;
}

// Under Lua 5.1, which has no FFI, rivo_grapheditor.jit's getvalue is the
// very function value rivo.grapheditor.getvalue holds, whichever entry ran
// first, and the entry leaves the caller's stack as it found it but for
// the one table it returns (here, under the sanitizers too).
TEST_F(LuaModule, TheJitModuleUnderLua51IsTheFirstModulesGetvalue)
{
    for (bool jitFirst : {true, false}) {
        SCOPED_TRACE(jitFirst ? "rivo_grapheditor.jit first" : "rivo_grapheditor first");
        TearDown();
        SetUp();
        if (!jitFirst)
            Require();
        lua_pushinteger(L, 12345);  // the caller's own value, below
        lua_pushcfunction(L, luaopen_rivo_grapheditor_jit);
        ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_gettop(L), 2);
        EXPECT_EQ(lua_tointeger(L, 1), 12345);
        ASSERT_TRUE(lua_istable(L, 2));
        lua_getfield(L, 2, "getvalue");
        ASSERT_TRUE(lua_iscfunction(L, -1));
        if (jitFirst) {
            lua_getglobal(L, "rivo");
            EXPECT_TRUE(lua_isnil(L, -1)) << "the second module made a global rivo";
            lua_pop(L, 1);
            Require();
        }
        lua_getglobal(L, "rivo");
        lua_getfield(L, -1, "grapheditor");
        lua_getfield(L, -1, "getvalue");
        EXPECT_TRUE(lua_rawequal(L, -1, 3)) << "two function values";
    }
}

}  // namespace
