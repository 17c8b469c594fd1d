// getvalue's numbers where scripts run: in a host whose thread may have set
// the x87 unit to any precision (every mingw-built program runs at 64 bits,
// 3D and other graphics libraries switch to 24), the module must read the
// same column as IEEE double arithmetic does, and a whole-number index the
// same graph. Arguments are pushed from C, so only the module's own
// arithmetic and the runtime's conversions are under test; the expected
// column is worked out in integers, so no setting of this thread can change
// it either.
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "lua_support.h"
#include "support.h"

namespace {

// t x 511 rounded once to a double (to nearest, ties to even) and truncated
// toward zero, for finite t with |t| below 2^20.
int32_t ExactPosition(double t)
{
    if (t == 0)
        return 0;
    int exponent;
    double fraction = frexp(fabs(t), &exponent);  // |t| = fraction x 2^exponent
    uint64_t mantissa = (uint64_t)ldexp(fraction, 53);  // an exact 53-bit integer
    int shift = exponent - 53;                          // |t| = mantissa x 2^shift
    uint64_t product = mantissa * 511;                  // below 2^62: exact
    int excess = 0;
    while ((product >> (53 + excess)) != 0)
        excess++;
    if (excess > 0) {
        uint64_t rest = product & ((1ull << excess) - 1);
        uint64_t half = 1ull << (excess - 1);
        product >>= excess;
        if (rest > half || (rest == half && (product & 1) != 0))
            product++;
        shift += excess;
    }
    uint64_t magnitude = shift >= 0 ? product << shift : shift > -64 ? product >> -shift : 0;
    return t < 0 ? -(int32_t)magnitude : (int32_t)magnitude;
}

// A graph whose value at column x is x mod 256: every column's value differs
// from both of its neighbours', so a column read one off shows.
const Graph kSawtooth = MakeGraph({{0, 255}, {255, 0}, {256, 255}, {511, 0}});

int32_t SawtoothValue(int32_t position)
{
    if (position < 0)
        return 0;
    if (position > 511)
        return 255;
    return position % 256;
}

struct Case {
    double t;
    int32_t position;
    bool single;  // t has at most 24 significant bits
};

// The next double, or float, above or below t.
double Step(double t, double toward)
{
    return nextafter(t, toward);
}

float Step(float t, double toward)
{
    return nextafterf(t, (float)toward);
}

// Every column's t = k/511 with its neighbours on both sides, the first t
// of every column and the last t of the column before it, in numbers of
// type Number.
template <typename Number>
void AddColumnCases(std::vector<Case> *cases)
{
    const bool single = sizeof(Number) == sizeof(float);
    auto add = [cases, single](Number t) { cases->push_back({t, ExactPosition(t), single}); };
    for (int k = 0; k <= 511; k++) {
        Number t = (Number)(k / 511.0);
        add(t);
        add(Step(t, 2.0));
        add(Step(t, -1.0));
    }
    for (int k = 1; k <= 511; k++) {
        Number t = (Number)(k / 511.0);
        while (ExactPosition(t) >= k)
            t = Step(t, -1.0);
        while (ExactPosition(t) < k)
            t = Step(t, 2.0);
        add(t);
        add(Step(t, -1.0));
    }
}

// The columns in doubles and on the grid of 24-bit numbers, and t beyond
// both ends.
std::vector<Case> ColumnCases()
{
    std::vector<Case> cases;
    AddColumnCases<double>(&cases);
    AddColumnCases<float>(&cases);
    auto add = [&cases](double t, bool single) { cases.push_back({t, ExactPosition(t), single}); };
    for (double t : {-0.0, 5e-324, -5e-324, -0.5 / 511, -1 / 511.0, 511.5 / 511, 512 / 511.0})
        add(t, false);
    for (double t : {-1.0, -2.0, 2.0, 1e6})
        add(t, true);
    // Past 32 bits the position saturates; NaN reads as position 0.
    cases.push_back({HUGE_VAL, INT32_MAX, true});
    cases.push_back({1e300, INT32_MAX, false});
    cases.push_back({-HUGE_VAL, INT32_MIN, true});
    cases.push_back({-1e300, INT32_MIN, false});
    cases.push_back({nan(""), 0, true});
    return cases;
}

// Whether this thread's x87 rounds a double to 24 bits when it merely loads
// and stores it at that precision. No processor does (the setting governs
// arithmetic only), but qemu's emulation of one does. There no double
// crosses a call into or out of lua51.dll unrounded at 24 bits, so only
// the cases whose t has 24 significant bits can be run, and the result is
// known only to 24 bits: enough to tell one column's value from another's.
bool LoadsRoundAt24Bits()
{
#ifdef _WIN64
    return false;
#else
    volatile double in = 1 / 3.0, out = 0;
    unsigned saved = _controlfp(0, 0);
    _controlfp(_PC_24, _MCW_PC);
    __asm__ volatile("fldl %1\n\tfstpl %0" : "=m"(out) : "m"(in));
    _controlfp(saved, _MCW_PC);
    return out != in;
#endif
}

struct Precision {
    const char *name;
    unsigned control;  // _PC_* with rounding to nearest; 0: leave the thread as it is
};

#ifdef _WIN64
// x86_64 code has no x87 precision setting: doubles are always SSE2.
const Precision kPrecisions[] = {{"as the thread is", 0}};
#else
const Precision kPrecisions[] = {{"24 bits", _PC_24}, {"53 bits", _PC_53}, {"64 bits", _PC_64}};
#endif

// Runs calls() with the calling thread's x87 unit at `precision` (rounding
// to nearest), then puts the thread back; false, with a test failure, when
// the setting did not hold through the calls.
template <typename Calls>
bool AtPrecision(const Precision &precision, Calls calls)
{
    unsigned saved = _controlfp(0, 0);
    if (precision.control != 0)
        _controlfp(precision.control | _RC_NEAR, _MCW_PC | _MCW_RC);
    calls();
    unsigned during = _controlfp(0, 0);
    _controlfp(saved, _MCW_PC | _MCW_RC);
    if (precision.control != 0 && (during & (_MCW_PC | _MCW_RC)) != (precision.control | _RC_NEAR)) {
        ADD_FAILURE() << precision.name << ": the setting did not hold through the calls";
        return false;
    }
    return true;
}

void GetValueReadsTheColumnOfIeeeDoubleArithmeticWhateverTheX87Precision()
{
    LoadShownGraph(kSawtooth);
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = NewStateWithModule(lua);
    ASSERT_NE(L, nullptr);
    const std::vector<Case> cases = ColumnCases();
    const bool emulatedLoads = LoadsRoundAt24Bits();

    for (const Precision &precision : kPrecisions) {
        const bool onlySingle = emulatedLoads && precision.control == _PC_24;
        std::vector<double> results(cases.size());
        AtPrecision(precision, [&] {
            for (size_t i = 0; i < cases.size(); i++)
                if (cases[i].single || !onlySingle)
                    results[i] = CallGetValue(lua, L, 0, cases[i].t);
        });
        size_t run = 0, wrong = 0;
        std::string shown;
        for (size_t i = 0; i < cases.size(); i++) {
            if (!cases[i].single && onlySingle)
                continue;
            run++;
            int32_t want = SawtoothValue(cases[i].position);
            double got = results[i];
            bool right = onlySingle ? lround(got * 255) == want
                                    : memcmp(&got, &kScale.of[want], sizeof got) == 0;
            if (right)
                continue;
            if (++wrong <= 5) {
                char line[160];
                snprintf(line, sizeof line, "\n  t = %.17g (position %d): got %.17g = %.6f/255, want %d/255",
                         cases[i].t, (int)cases[i].position, got, got * 255, (int)want);
                shown += line;
            }
        }
        EXPECT_EQ(wrong, 0u) << "x87 precision " << precision.name << ": " << wrong << " of " << run
                             << " calls wrong" << shown;
        if (onlySingle)
            printf("x87 precision %s: this x87 rounds loads and stores to 24 bits, as an emulator's "
                   "does; %u calls with 24-bit t run, %u others left out\n",
                   precision.name, (unsigned)run, (unsigned)(cases.size() - run));
    }
    lua.lua_close(L);
}

// The index table that lua/test/getvalue_test.lua runs (index_cases.lua;
// the build copies it beside the test program), read through the runtime:
// its rows whose index is a number, which this suite passes from C.
struct IndexCase {
    double index;
    int graph64, graphLua51At32, graphLuaJitAt32;
    int graphLua51At32At24Bits;
};

std::vector<IndexCase> ReadIndexCases(const LuaApi &lua, lua_State *L)
{
    std::vector<IndexCase> cases;
    const std::string path = Narrow(PathBesideProgram(L"lua-test\\index_cases.lua"));
    if (lua.luaL_loadfile(L, path.c_str()) != 0 || lua.lua_pcall(L, 0, 1, 0) != 0) {
        ADD_FAILURE() << "cannot read " << path << ": " << lua.lua_tolstring(L, -1, NULL);
        lua.lua_settop(L, 0);
        return cases;
    }
    const int rows = (int)lua.lua_objlen(L, 1);
    for (int row = 1; row <= rows; row++) {
        lua.lua_rawgeti(L, 1, row);
        lua.lua_rawgeti(L, 2, 1);
        const bool number = lua.lua_type(L, -1) == LUA_TNUMBER;
        lua.lua_settop(L, 2);
        double fields[4];
        for (int field = 0; field < 4; field++) {
            lua.lua_rawgeti(L, 2, field + 1);
            fields[field] = lua.lua_tonumber(L, -1);
            lua.lua_settop(L, 2);
        }
        // at24: where Lua 5.1's 32-bit runtime reads it otherwise at 24 bits.
        lua.lua_getfield(L, 2, "at24");
        const int at24 = lua.lua_type(L, -1) == LUA_TNUMBER ? (int)lua.lua_tonumber(L, -1) : (int)fields[2];
        if (number)
            cases.push_back({fields[0], (int)fields[1], (int)fields[2], (int)fields[3], at24});
        lua.lua_settop(L, 1);
    }
    lua.lua_settop(L, 0);
    return cases;
}

std::string Shown(double number)
{
    char text[32];
    snprintf(text, sizeof text, "%.17g", number);
    return text;
}

bool IsSingle(double number)
{
    return isnan(number) || (double)(float)number == number;
}

// Graph g flat at the value 4g + 3: every graph reads differently, and
// none reads 0.5, the t every call passes, which comes back for no graph.
int FlatValue(int graph)
{
    return 4 * graph + 3;
}

// Where this x87 rounds loads to 24 bits (an emulator's), a result is known
// to 24 bits only: enough to tell one graph's value from another's.
bool Same(double got, double want, bool to24Bits)
{
    return got == want || (to24Bits && fabs(got - want) < 1e-6);
}

// A whole-number index reads its graph at any x87 precision of the calling
// thread, and NaN and magnitudes of 2^31 or more no graph: all 64 graphs,
// and the index table, whose fractions go through the runtime's
// lua_tointeger. That conversion is the runtime's and follows the thread's
// precision in Lua 5.1 built for x86 (the fixture, as gcc builds it): at
// 24 bits the table's own column says what it reads.
void AWholeNumberIndexReadsItsGraphWhateverTheX87Precision()
{
    GraphSet set = DefaultBlock();
    for (int graph = 0; graph < kGraphCount; graph++) {
        const int16_t y = (int16_t)(255 - FlatValue(graph));
        set.graphs[graph] = MakeGraph({{0, y}, {511, y}});
    }
    LoadBlock(set);
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = NewStateWithModule(lua);
    ASSERT_NE(L, nullptr);
    const std::vector<IndexCase> cases = ReadIndexCases(lua, L);
    ASSERT_FALSE(cases.empty());
#ifdef _WIN64
    const bool wide = true;
#else
    const bool wide = false;
#endif
    const bool luaJit = LuaFixtureIsLuaJit();
    const bool emulatedLoads = LoadsRoundAt24Bits();
    const double t = 0.5;

    for (const Precision &precision : kPrecisions) {
        const bool lowered = precision.control == _PC_24;
        const bool onlySingle = emulatedLoads && lowered;
        std::vector<double> graphs(kGraphCount), indexed(cases.size());
        AtPrecision(precision, [&] {
            for (int graph = 0; graph < kGraphCount; graph++)
                graphs[graph] = CallGetValue(lua, L, graph, t);
            for (size_t i = 0; i < cases.size(); i++)
                if (!onlySingle || IsSingle(cases[i].index))
                    indexed[i] = CallGetValue(lua, L, cases[i].index, t);
        });
        size_t wrong = 0;
        for (int graph = 0; graph < kGraphCount; graph++)
            if (!Same(graphs[graph], kScale.of[FlatValue(graph)], onlySingle) && ++wrong <= 5)
                ADD_FAILURE() << precision.name << ": getvalue(" << graph << ", 0.5) gave " << graphs[graph] * 255
                              << "/255, want " << FlatValue(graph) << "/255";
        for (size_t i = 0; i < cases.size(); i++) {
            const IndexCase &c = cases[i];
            if (onlySingle && !IsSingle(c.index))
                continue;
            const int graph = wide     ? c.graph64
                              : luaJit ? c.graphLuaJitAt32
                              : lowered ? c.graphLua51At32At24Bits
                                        : c.graphLua51At32;
            const double want = graph < 0 ? t : kScale.of[FlatValue(graph)];
            if (!Same(indexed[i], want, onlySingle) && ++wrong <= 10)
                ADD_FAILURE() << precision.name << ": index " << Shown(c.index) << " read "
                              << (indexed[i] == t ? std::string("no graph")
                                                  : "a graph of value " + std::to_string(indexed[i] * 255))
                              << ", want " << (graph < 0 ? std::string("no graph") : "graph " + std::to_string(graph));
        }
        EXPECT_EQ(wrong, 0u) << precision.name;
    }
    lua.lua_close(L);
}

// The module converts a whole index in (-2^31, 2^31) itself and leaves NaN
// and magnitudes of 2^31 or more as no graph; only a fraction in (-2^31,
// 2^31) goes to the runtime's lua_tointeger. Which path an index took shows
// in a result only where the runtime's conversion gives another graph, so a
// runtime that counts the calls (the fixture counting_lua51.dll, Lua 5.1
// with a counting lua_tointeger) shows it for every row of the index table,
// whatever it passes.
void OnlyAFractionalIndexInTheIntRangeGoesToTheRuntimesIntegerConversion()
{
    const std::wstring path = PathBesideProgram(L"..\\fixtures\\counting\\counting_lua51.dll");
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApiFrom(path, &lua));
    typedef long (*CallsSince)();
    const CallsSince callsSince = reinterpret_cast<CallsSince>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(path.c_str()), "rivo_tointeger_calls_since")));
    ASSERT_NE(callsSince, nullptr);
    lua_State *L = NewStateWithModule(lua);
    ASSERT_NE(L, nullptr);
    const std::string cases = Narrow(PathBesideProgram(L"lua-test\\index_cases.lua"));
    ASSERT_EQ(lua.luaL_loadfile(L, cases.c_str()), 0) << lua.lua_tolstring(L, -1, NULL);
    ASSERT_EQ(lua.lua_pcall(L, 0, 1, 0), 0) << lua.lua_tolstring(L, -1, NULL);
    const int rows = (int)lua.lua_objlen(L, 1);
    for (int row = 1; row <= rows; row++) {
        lua.lua_rawgeti(L, 1, row);
        lua.lua_rawgeti(L, 2, 1);  // the index, as the row gives it
        const double number = lua.lua_tonumber(L, 3);
        const bool fraction = number > -2147483648.0 && number < 2147483648.0 && number != floor(number);
        lua.lua_getfield(L, LUA_GLOBALSINDEX, "rivo");
        lua.lua_getfield(L, -1, "grapheditor");
        lua.lua_getfield(L, -1, "getvalue");
        lua.lua_pushvalue(L, 3);
        lua.lua_pushnumber(L, 0.5);
        callsSince();
        ASSERT_EQ(lua.lua_pcall(L, 2, 1, 0), 0) << lua.lua_tolstring(L, -1, NULL);
        EXPECT_EQ(callsSince(), fraction ? 1 : 0)
            << "index " << (lua.lua_type(L, 3) == LUA_TNUMBER ? Shown(number) : lua.lua_typename(L, lua.lua_type(L, 3)))
            << " (row " << row << ")";
        lua.lua_settop(L, 1);
    }
    lua.lua_close(L);
}

}  // namespace

void RegisterLuaNumbersTests()
{
    REGISTER_LUA_TEST(GetValueReadsTheColumnOfIeeeDoubleArithmeticWhateverTheX87Precision);
    REGISTER_LUA_TEST(AWholeNumberIndexReadsItsGraphWhateverTheX87Precision);
    REGISTER_LUA_TEST(OnlyAFractionalIndexInTheIntRangeGoesToTheRuntimesIntegerConversion);
}
