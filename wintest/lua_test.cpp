// Lua in the host's process: the plug-in runs with no Lua runtime anywhere,
// and once a script engine has brought lua51.dll along, a script that loads
// the same DLL as a module reads what the user draws in the editor, with the
// same numbers whatever the host's thread has set its x87 unit to; the
// shipped examples' loading lines find it, and so does a copy of the file.
// The first two tests must run before any other loads lua51.dll: they are
// all here, in that order.
#include <algorithm>
#include <float.h>
#include <math.h>
#include <stdint.h>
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

// Their own suite, so that one filter (LuaTest.*) runs them again with
// another runtime's lua51.dll.
class LuaTest : public PluginTest {};

const char kLoadAndRead[] =
    "local path = ...\n"
    "local open = assert(package.loadlib(path, 'luaopen_rivo_grapheditor'))\n"
    "local module = open()\n"
    "assert(module == rivo.grapheditor, 'the loader returns rivo.grapheditor')\n"
    "assert(rivo.grapheditor.getvalue(64, 0.3) == 0.3)\n"
    "return rivo.grapheditor.getvalue(0, 200.5 / 511)\n";

// In the host, lua51.dll lies where the loader finds it, beside the host's
// program, long before any script runs. Editing, switching graphs, saving,
// loading and painting must not load it: only a script that loads the module
// does.
TEST_F(LuaTest, EditsSavesLoadsAndPaintsLeaveLuaUnloadedWhereTheLoaderWouldFindIt)
{
    ASSERT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "a test before this one loaded Lua";
    std::wstring folder = LuaFixturePath();
    folder.resize(folder.find_last_of(L'\\'));
    ASSERT_TRUE(SetDllDirectoryW(folder.c_str()));

    Press(200, 100, true);  // Ctrl-click: a point at (200, 100)
    Release(200, 100);
    PaintNow();
    Press(200, 100);  // drag it to (250, 50)
    Move(250, 50);
    Release(250, 50);
    PaintNow();
    const Graph dragged = SaveBlock().graphs[0];
    SendKey(VK_RIGHT);
    PaintNow();
    const int afterRight = CurrentGraphNumber();
    SendKey(VK_LEFT);
    PaintNow();
    GraphSet saved = SaveBlock();
    SendKey(VK_DELETE);
    PaintNow();
    const int32_t afterDelete = SaveBlock().graphs[0].count;
    LoadBlock(saved);
    InvalidateRect(EditorWindow(), NULL, TRUE);
    PaintNow();
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "the plug-in loaded Lua without a script";

    // The steps did what they stand for.
    EXPECT_EQ(dragged.count, 3);
    EXPECT_EQ(dragged.points[1].x, 250);
    EXPECT_EQ(dragged.points[1].y, 50);
    EXPECT_EQ(afterRight, 2);
    EXPECT_EQ(afterDelete, 2);
    EXPECT_EQ(SaveBlock().graphs[0].count, 3);
    // And the runtime was there to be found.
    HMODULE found = LoadLibraryA("lua51.dll");
    EXPECT_NE(found, nullptr) << "lua51.dll was not where the loader looks";
    if (found != NULL)
        FreeLibrary(found);
    SetDllDirectoryW(NULL);
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr);
}

TEST_F(LuaTest, ScriptsInTheSameProcessReadTheEditorsGraphsAndNeedNoLuaBefore)
{
    // The plug-in started, drew and took keys without any Lua runtime.
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr);
    typedef int (*LuaOpen)(lua_State *L);
    LuaOpen open = reinterpret_cast<LuaOpen>(
        reinterpret_cast<void (*)()>(GetProcAddress(host.plugin, "luaopen_rivo_grapheditor")));
    ASSERT_NE(open, nullptr);
    // With no lua51.dll to bind, the entry registers nothing and touches no
    // part of the state it is given.
    char untouched[64] = {};
    EXPECT_EQ(open(reinterpret_cast<lua_State *>(untouched)), 0);
    EXPECT_EQ(std::string(untouched, sizeof untouched), std::string(sizeof untouched, '\0'));
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr);

    // The script engine arrives with its runtime.
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = lua.newstate();
    ASSERT_NE(L, nullptr);
    lua.openlibs(L);

    // Graph 1 is the diagonal: position 200 has the value 99.
    EXPECT_EQ(RunChunk(lua, L, kLoadAndRead), 99 / 255.0);

    // The user Ctrl-clicks at (200, 100); the next call sees the new point.
    Press(200, 100, true);
    Release(200, 100);
    EXPECT_EQ(RunChunk(lua, L, "return rivo.grapheditor.getvalue(0, 200.5 / 511)"), 155 / 255.0);
    // A second load of the module keeps the tables and still reads live.
    EXPECT_EQ(RunChunk(lua, L, kLoadAndRead), 155 / 255.0);
    // Other graphs are untouched.
    EXPECT_EQ(RunChunk(lua, L, "return rivo.grapheditor.getvalue(1, 200.5 / 511)"), 99 / 255.0);

    lua.close(L);
}

// --- getvalue's numbers where scripts run: in a host whose thread may have set
// the x87 unit to any precision (every mingw-built program runs at 64 bits,
// some graphics libraries switch to 24), the module must read the same
// column as IEEE double arithmetic does. t is pushed from C, so only the
// module's own arithmetic is under test; the expected column is worked out
// in integers, so no setting of this thread can change it either.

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

struct Scale {
    double of[256];
};

constexpr Scale MakeScale()
{
    Scale scale = {};
    for (int value = 0; value < 256; value++)
        scale.of[value] = value / 255.0;
    return scale;
}

// Folded by the compiler: no run-time division whose rounding could follow
// this thread's setting.
constexpr Scale kScale = MakeScale();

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

TEST_F(LuaTest, GetValueReadsTheColumnOfIeeeDoubleArithmeticWhateverTheX87Precision)
{
    LoadShownGraph(kSawtooth);
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = NewStateWithModule(lua);
    ASSERT_NE(L, nullptr);
    const std::vector<Case> cases = ColumnCases();
    const bool emulatedLoads = LoadsRoundAt24Bits();

#ifdef _WIN64
    // x86_64 code has no x87 precision setting: doubles are always SSE2.
    const Precision precisions[] = {{"as the thread is", 0}};
#else
    const Precision precisions[] = {{"24 bits", _PC_24}, {"53 bits", _PC_53}, {"64 bits", _PC_64}};
#endif
    for (const Precision &precision : precisions) {
        const bool onlySingle = emulatedLoads && precision.control == _PC_24;
        std::vector<double> results(cases.size());
        unsigned saved = _controlfp(0, 0);
        if (precision.control != 0)
            _controlfp(precision.control | _RC_NEAR, _MCW_PC | _MCW_RC);
        for (size_t i = 0; i < cases.size(); i++)
            if (cases[i].single || !onlySingle)
                results[i] = CallGetValue(lua, L, 0, cases[i].t);
        unsigned during = _controlfp(0, 0);
        _controlfp(saved, _MCW_PC | _MCW_RC);

        if (precision.control != 0)
            EXPECT_EQ(during & (_MCW_PC | _MCW_RC), precision.control | _RC_NEAR)
                << precision.name << ": the setting did not hold through the calls";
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
    lua.close(L);
}

// The index is the runtime's own integer conversion of the argument (scripts
// and saved work may rely on it), compared with 0..63 in the width of
// lua_Integer. In the x86_64 build that is 64 bits and both runtimes
// truncate toward zero. In the i686 file it is 32 bits: Lua 5.1's lua51.dll
// rounds to nearest and keeps the low 32 bits (of the sum with 1.5 x 2^52),
// LuaJIT's truncates and gives -2^31 for anything beyond 32 bits. The
// expected graphs are written out for each; -1 is no graph (t comes back).
TEST_F(LuaTest, GetValueTakesTheIndexAsTheRuntimeConvertsIt)
{
    GraphSet set = SaveBlock();
    set.graphs[5] = MakeGraph({{0, 55}, {511, 55}});  // value 200 everywhere
    LoadBlock(set);
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = NewStateWithModule(lua);
    ASSERT_NE(L, nullptr);

    struct IndexCase {
        double index;
        int graph64, graphLua51At32, graphLuaJitAt32;
    } const cases[] = {
        {5, 5, 5, 5},
        {5.25, 5, 5, 5},
        {5.5, 5, 6, 5},
        {4.5, 4, 4, 4},  // ties to even
        {63.9, 63, -1, 63},
        {-0.9, 0, -1, 0},
        {64.5, -1, -1, -1},
        {4294967296.0 + 5, -1, 5, -1},
        {4294967296.0, -1, 0, -1},
        {-4294967296.0 + 5, -1, 5, -1},
        {2147483648.0, -1, -1, -1},
        {-2147483648.0, -1, -1, -1},
        {-2147483649.0, -1, -1, -1},
        {9007199254740992.0, -1, 0, -1},
        {1e300, -1, -1, -1},
    };
#ifdef _WIN64
    const bool wide = true;
#else
    const bool wide = false;
#endif
    const bool luaJit = LuaFixtureName() == L"luajit";
    const double t = 0.3;  // position 153: the diagonal's value 76
    for (const IndexCase &c : cases) {
        int graph = wide ? c.graph64 : luaJit ? c.graphLuaJitAt32 : c.graphLua51At32;
        double want = graph < 0 ? t : graph == 5 ? kScale.of[200] : kScale.of[76];
        EXPECT_EQ(CallGetValue(lua, L, c.index, t), want) << "index " << c.index << ": graph " << graph;
    }
    lua.close(L);
}

// --- How a script author's first try loads the module in the host: the
// loading lines of the shipped examples, run as they are in a Lua state
// with the runtime's stock package.cpath, and a copy of the plug-in file
// loaded as a module while the plug-in runs. The editor is shaped with the
// user's Ctrl-clicks; what the scripts read must be those very curves.

std::string Narrow(const std::wstring &text)
{
    char buffer[MAX_PATH * 4];
    if (WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof buffer, NULL, NULL) == 0)
        return "";
    return buffer;
}

std::wstring FolderOf(const std::wstring &path)
{
    size_t end = path.find_last_of(L"\\/");
    return end == std::wstring::npos ? L"." : path.substr(0, end);
}

// An example as shipped; the build puts a copy beside the test program.
std::string ReadExample(const char *name)
{
    std::wstring path = PathBesideProgram(L"examples\\");
    for (const char *c = name; *c != '\0'; c++)
        path += (wchar_t)*c;
    std::string text;
    FILE *file = _wfopen(path.c_str(), L"rb");
    if (file == NULL) {
        ADD_FAILURE() << "cannot read examples\\" << name << " beside the test program";
        return text;
    }
    char buffer[4096];
    size_t size;
    while ((size = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, size);
    fclose(file);
    return text;
}

// Replaces the one line that begins with `start` (its line end kept); false
// when no line begins so.
bool ReplaceLine(std::string *text, const std::string &start, const std::string &line)
{
    size_t at = text->compare(0, start.size(), start) == 0 ? 0 : text->find("\n" + start);
    if (at == std::string::npos)
        return false;
    if ((*text)[at] == '\n')
        at++;
    size_t end = text->find('\n', at);
    text->replace(at, (end == std::string::npos ? text->size() : end) - at, line);
    return true;
}

// The line of an example that is only a comment beginning with `start`,
// without its comment mark.
std::string CommentedLine(const std::string &text, const std::string &start)
{
    size_t at = text.find("\n-- " + start);
    if (at == std::string::npos)
        return "";
    at += 4;
    return text.substr(at, text.find('\n', at) - at);
}

// Runs an example whole; it returns its function of t, which is then called
// at each t. -1 for every call where that fails, with a test failure.
std::vector<double> RunExample(const LuaApi &lua, lua_State *L, const std::string &text,
                               const std::string &what, const std::vector<double> &ts)
{
    std::vector<double> results(ts.size(), -1);
    lua.settop(L, 0);
    if (lua.loadstring(L, text.c_str()) != 0 || lua.pcall(L, 0, 1, 0) != 0) {
        ADD_FAILURE() << what << " failed: " << lua.tolstring(L, -1, NULL);
        lua.settop(L, 0);
        return results;
    }
    for (size_t i = 0; i < ts.size(); i++) {
        lua.pushvalue(L, 1);
        lua.pushnumber(L, ts[i]);
        if (lua.pcall(L, 1, 1, 0) == 0)
            results[i] = lua.tonumber(L, -1);
        else
            ADD_FAILURE() << what << " at t = " << ts[i] << " failed: " << lua.tolstring(L, -1, NULL);
        lua.settop(L, 1);
    }
    lua.settop(L, 0);
    return results;
}

// Runs a chunk with one string argument; its number result, or -1 with a
// test failure.
double RunWith(const LuaApi &lua, lua_State *L, const char *chunk, const std::string &argument)
{
    lua.settop(L, 0);
    double result = -1;
    if (lua.loadstring(L, chunk) != 0) {
        ADD_FAILURE() << "does not compile: " << lua.tolstring(L, -1, NULL) << "\n" << chunk;
    } else {
        lua.pushstring(L, argument.c_str());
        if (lua.pcall(L, 1, 1, 0) == 0)
            result = lua.tonumber(L, -1);
        else
            ADD_FAILURE() << "failed: " << lua.tolstring(L, -1, NULL) << "\n" << chunk;
    }
    lua.settop(L, 0);
    return result;
}

// Graph 1 with a point Ctrl-clicked at (200, 100) and graph 2 with one at
// (300, 50), as the user adds them; graph 1 shown again.
void ShapeGraphsOneAndTwo()
{
    Press(200, 100, true);
    Release(200, 100);
    ShowGraph(2);
    Press(300, 50, true);
    Release(300, 50);
    ShowGraph(1);
}

// Their values at some t: at a point's own column its value, 255 - y; between
// two points the change from the left point, truncated toward zero (worked
// out by hand: on graph 1 between (0, 255) and (200, 100) position 100 gives
// 155 x 100 / 200 = 77.5, so 77).
struct Sample {
    double t;
    int graph1;
    int graph2;
};
const Sample kSamples[] = {
    {0.0, 0, 0},
    {100.5 / 511, 77, 68},
    {200.5 / 511, 155, 136},
    {300.5 / 511, 187, 205},
    {355.5 / 511, 204, 218},
    {1.0, 255, 255},
    {2.0, 255, 255},
};

const char kStockCpathFindsNoModule[] =
    "local ok, message = pcall(require, 'rivo_grapheditor')\n"
    "if ok then return 1 end\n"
    "return message:find(\"module 'rivo_grapheditor' not found\", 1, true) and 0 or 2\n";

TEST_F(LuaTest, TheExamplesLoadingLinesFindTheRunningPluginWithTheStockCpath)
{
    ShapeGraphsOneAndTwo();
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    const std::string folder = Narrow(FolderOf(PluginPath()));
    std::vector<double> ts;
    for (const Sample &sample : kSamples)
        ts.push_back(sample.t);

    struct Example {
        const char *file;
        double (*want)(const Sample &);
    };
    const Example examples[] = {
        {"opacity.lua", [](const Sample &s) { return s.graph1 / 255.0; }},
        // The example's own range, 0 to 150 percent.
        {"size.lua", [](const Sample &s) { return 150 * (s.graph2 / 255.0); }},
    };
    for (const Example &example : examples) {
        const std::string shipped = ReadExample(example.file);
        // The user's one edit: the folder that holds the plug-in file.
        std::string viaCpath = shipped;
        ASSERT_TRUE(ReplaceLine(&viaCpath, "local plugin_folder = ", "local plugin_folder = [[" + folder + "]]"))
            << example.file << " has no line that sets plugin_folder";
        // The alternative the example offers in a comment, in place of the
        // cpath line and require.
        std::string viaLoadlib = viaCpath;
        const std::string loadlib = CommentedLine(shipped, "local grapheditor = assert(package.loadlib(");
        ASSERT_FALSE(loadlib.empty()) << example.file << " offers no package.loadlib line";
        ASSERT_TRUE(ReplaceLine(&viaLoadlib, "package.cpath = ", ""));
        ASSERT_TRUE(ReplaceLine(&viaLoadlib, "local grapheditor = require ", loadlib));

        const std::pair<const char *, const std::string *> variants[] = {{"package.cpath", &viaCpath},
                                                                         {"package.loadlib", &viaLoadlib}};
        for (const auto &variant : variants) {
            const std::string what = std::string(example.file) + " loading through " + variant.first;
            lua_State *L = lua.newstate();
            ASSERT_NE(L, nullptr);
            lua.openlibs(L);
            // The runtime's own search path does not reach a file ending in .auf.
            EXPECT_EQ(RunWith(lua, L, kStockCpathFindsNoModule, ""), 0)
                << what << ": with the stock package.cpath, require should not find the module";
            std::vector<double> got = RunExample(lua, L, *variant.second, what, ts);
            for (size_t i = 0; i < ts.size(); i++)
                EXPECT_NEAR(got[i], example.want(kSamples[i]), 1e-12) << what << ", t = " << ts[i];
            lua.close(L);
        }
    }
}

// The per-pixel example, loaded by either of its lines, tones a picture's
// worth of pixels through rivo_grapheditor.jit in one loop (compiled under
// LuaJIT): every pixel gets graph 1's value at its brightness.
TEST_F(LuaTest, ThePerPixelExampleTonesEveryPixelWithGraphOne)
{
    ShapeGraphsOneAndTwo();
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    const std::string folder = Narrow(FolderOf(PluginPath()));
    const std::string shipped = ReadExample("pixels.lua");
    std::string viaCpath = shipped;
    ASSERT_TRUE(ReplaceLine(&viaCpath, "local plugin_folder = ", "local plugin_folder = [[" + folder + "]]"));
    std::string viaLoadlib = viaCpath;
    const std::string loadlib = CommentedLine(shipped, "local grapheditor = assert(package.loadlib(");
    ASSERT_FALSE(loadlib.empty()) << "pixels.lua offers no package.loadlib line";
    ASSERT_TRUE(ReplaceLine(&viaLoadlib, "package.cpath = ", ""));
    ASSERT_TRUE(ReplaceLine(&viaLoadlib, "local grapheditor = require ", loadlib));

    // 200000 pixels cycling through the samples' brightness; the result is
    // the number of pixels whose new brightness is not graph 1's value.
    std::string pixels = "local ts, want = {", wants = "}, {";
    for (const Sample &sample : kSamples) {
        char number[64];
        snprintf(number, sizeof number, "%.17g, ", sample.t);
        pixels += number;
        snprintf(number, sizeof number, "%d, ", sample.graph1);
        wants += number;
    }
    const std::string check = pixels + wants + "}\n"
        "local count, picture = 200000, {}\n"
        "for i = 1, count do picture[i] = ts[(i - 1) % #ts + 1] end\n"
        "tone(picture, count)\n"
        "local wrong = 0\n"
        "for i = 1, count do\n"
        "    if picture[i] ~= want[(i - 1) % #ts + 1] / 255 then wrong = wrong + 1 end\n"
        "end\n"
        "return wrong\n";
    for (const std::string *text : {&viaCpath, &viaLoadlib}) {
        lua_State *L = lua.newstate();
        ASSERT_NE(L, nullptr);
        lua.openlibs(L);
        const std::string chunk = "local tone = (function(...)\n" + *text + "\nend)()\n" + check;
        EXPECT_EQ(RunWith(lua, L, chunk.c_str(), ""), 0)
            << "pixels.lua loading through " << (text == &viaCpath ? "package.cpath" : "package.loadlib");
        lua.close(L);
    }
}

TEST_F(LuaTest, ACopyOfTheFileLoadedAsAModuleReadsTheRunningPluginsGraphs)
{
    // The obvious workaround for a cpath without ?.auf: a copy named .dll in
    // a folder of the scripts.
    const std::wstring folder = PathBesideProgram(L"copied-module");
    const std::wstring copy = folder + L"\\rivo_grapheditor.dll";
    CreateDirectoryW(folder.c_str(), NULL);
    ASSERT_TRUE(CopyFileW(PluginPath().c_str(), copy.c_str(), FALSE) || GetModuleHandleW(copy.c_str()) != NULL)
        << "cannot copy the plug-in file to " << Narrow(copy);

    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    // A table loaded from the plug-in file first, its getvalue kept apart.
    lua_State *L = NewStateWithModule(lua);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(RunWith(lua, L,
                      "early, earlyGetvalue = rivo.grapheditor, rivo.grapheditor.getvalue\n"
                      "package.cpath = ... .. '\\\\?.dll;' .. package.cpath\n"
                      "copy = require 'rivo_grapheditor'\n"
                      "copyAgain = assert(package.loadlib(... .. '\\\\rivo_grapheditor.dll',\n"
                      "                                   'luaopen_rivo_grapheditor'))()\n"
                      "jitCopy = require 'rivo_grapheditor.jit'\n"
                      "jitCopyAgain = assert(package.loadlib(... .. '\\\\rivo_grapheditor.dll',\n"
                      "                                      'luaopen_rivo_grapheditor_jit'))()\n"
                      "return (copy == early and copyAgain == early) and 1 or 0\n",
                      Narrow(folder)),
              1)
        << "loaded from the copy, the module should be the running plug-in's table";
    HMODULE copyModule = GetModuleHandleW(copy.c_str());
    ASSERT_NE(copyModule, nullptr) << "require did not load the copy: the test shows nothing";
    ASSERT_NE(copyModule, host.plugin);

    // The user edits graph 1 in the plug-in's editor.
    ShapeGraphsOneAndTwo();
    const char *const readers[] = {"copy.getvalue",    "copyAgain.getvalue",       "early.getvalue",
                                   "earlyGetvalue",    "rivo.grapheditor.getvalue", "jitCopy.getvalue",
                                   "jitCopyAgain.getvalue"};
    for (const char *reader : readers) {
        for (const Sample &sample : kSamples) {
            char chunk[160];
            snprintf(chunk, sizeof chunk, "return %s(0, %.17g) * 255 + 1000 * %s(1, %.17g) * 255", reader, sample.t,
                     reader, sample.t);
            double got = RunWith(lua, L, chunk, "");
            EXPECT_NEAR(got, sample.graph1 + 1000.0 * sample.graph2, 1e-6)
                << reader << " at t = " << sample.t << " (graph 1 + 1000 x graph 2, in steps of 1/255)";
        }
    }
    lua.close(L);
}

// --- rivo_grapheditor.jit in the host's process: its getvalue gives the first
// module's numbers for every kind of argument while the user edits, loads
// and resets graphs; under LuaJIT it is the FFI way, elsewhere the C function.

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
    "jitCheck = function(seed, pairs, named, edited)\n"
    "    local compared = 0\n"
    "    if edited >= 0 then\n"
    "        compared = equivalence.afterEdit(second.getvalue, first.getvalue, edited)\n"
    "    end\n"
    "    return compared + equivalence.compare(second.getvalue, first.getvalue, seed, pairs, named)\n"
    "end\n"
    "return debug.getinfo(second.getvalue, 'S').what == 'Lua' and 1 or 0\n";

TEST_F(LuaTest, TheJitModulesGetvalueGivesGetvaluesNumbersWhileTheUserEdits)
{
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = lua.newstate();
    ASSERT_NE(L, nullptr);
    lua.openlibs(L);
    std::string load = std::string("equivalence = (function(...)\n") + kJitEquivalenceSource + "\nend)()\nreturn 1\n";
    ASSERT_EQ(RunChunk(lua, L, load.c_str()), 1);
    const bool luajit = LuaFixtureName() == L"luajit";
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
            SendCommand(kCommandResetGraph);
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
    lua.close(L);
}

}  // namespace
