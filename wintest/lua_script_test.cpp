// Scripts in the host's process, as script authors write them and hosts run
// them: a script loads the plug-in file as a module and reads what the user
// draws; the shipped examples' loading lines find the running plug-in, by
// its file name alone or from its folder, with the runtime's stock
// package.cpath, also from a folder whose name ends in the byte of "]"; a
// copy of the file hands over to the running plug-in; and the loading lines
// run on every frame of one long-lived state stay cheap and give the same
// functions.
#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "graph_reference.h"
#include "lua_support.h"
#include "support.h"

namespace {

const char kLoadAndRead[] =
    "local path = ...\n"
    "local open = assert(package.loadlib(path, 'luaopen_rivo_grapheditor'))\n"
    "local module = open()\n"
    "assert(module == rivo.grapheditor, 'the loader returns rivo.grapheditor')\n"
    "assert(rivo.grapheditor.getvalue(64, 0.3) == 0.3)\n"
    "return rivo.grapheditor.getvalue(0, 200.5 / 511)\n";

void ScriptsInTheSameProcessReadTheEditorsGraphs()
{
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = NewState(lua);
    ASSERT_NE(L, nullptr);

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

    lua.lua_close(L);
}

// A program with Lua built in that exports none of it calls the entry
// itself (here, this program): the module then serves the lua51.dll loaded
// in the process, which is the runtime of the state it was given.
void AnEntryCalledFromAProgramThatExportsNoLuaServesTheLua51DllLoaded()
{
    ShapeGraphsOneAndTwo();
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    ASSERT_EQ(GetModuleHandleA("lua51.dll"), GetModuleHandleW(LuaFixturePath().c_str()));
    lua_State *L = NewState(lua);
    ASSERT_NE(L, nullptr);
    typedef int (*LuaOpen)(lua_State *L);
    LuaOpen open = reinterpret_cast<LuaOpen>(
        reinterpret_cast<void (*)()>(GetProcAddress(host.plugin, "luaopen_rivo_grapheditor")));
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open(L), 1);
    EXPECT_EQ(lua.lua_type(L, -1), LUA_TTABLE);
    lua.lua_settop(L, 0);
    EXPECT_EQ(CallGetValue(lua, L, 1, 300.5 / 511), kScale.of[205]);
    lua.lua_close(L);
}

// --- The examples' loading lines. Each example leads with one line that
// loads the plug-in by its file name alone, and offers in comments the lines
// that load it from its folder instead.

const char kBareLineStart[] = "local grapheditor = assert(package.loadlib(\"rivo_grapheditor.auf\", ";
const char kFolderLinesFirst[] = "-- local plugin_folder = ";
const char kFolderLinesLast[] = "-- local grapheditor = require ";

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

bool StartsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The example's one loading line; empty, with a test failure, without one.
std::string BareLine(const std::string &example, const char *name)
{
    for (const std::string &line : Lines(example))
        if (StartsWith(line, kBareLineStart))
            return line;
    ADD_FAILURE() << name << " has no line that loads rivo_grapheditor.auf by its name";
    return "";
}

// The lines the example offers in comments to load the plug-in from its
// folder, without their comment marks, the folder's line naming `folder`.
std::string FolderLines(const std::string &example, const char *name, const std::string &folder)
{
    std::vector<std::string> lines, found;
    bool in = false;
    for (const std::string &line : Lines(example)) {
        in = in || StartsWith(line, kFolderLinesFirst);
        if (!in)
            continue;
        found.push_back(line.substr(3));
        if (StartsWith(line, kFolderLinesLast))
            break;
    }
    if (found.size() < 2 || !StartsWith("-- " + found.back(), kFolderLinesLast)) {
        ADD_FAILURE() << name << " offers no lines that load the plug-in from its folder";
        return "";
    }
    // The long brackets of level 1, as the example writes them: a folder's
    // last byte may be that of "]" (the second byte of 転 in Shift_JIS).
    found[0] = "local plugin_folder = [=[" + folder + "]=]";
    return Joined(found);
}

// The example with its loading line replaced by `lines`.
std::string Replaced(const std::string &example, const std::string &bareLine, const std::string &lines)
{
    std::string text = example;
    size_t at = text.find(bareLine);
    if (at != std::string::npos && !bareLine.empty())
        text.replace(at, bareLine.size() + 1, lines);
    return text;
}

// A copy of the plug-in file in a folder whose name ends in 転, whose
// second byte in Shift_JIS is that of "]": a long string in [[ ]] around it
// would end one byte early. The copy hands over to the running plug-in.
std::string FolderEndingInBracketByte()
{
    const std::wstring folder = FolderOf(CopyBesideProgram(PluginPath(), L"copies-\u8ee2", L"rivo_grapheditor.auf"));
    std::string narrow = Narrow(folder);
    EXPECT_EQ(narrow.empty() ? 0 : (unsigned char)narrow.back(), 0x5Du)
        << "the folder's name in the ANSI code page does not end in the byte of ]";
    return narrow;
}

struct LoadingVariant {
    std::string what;
    std::string text;
};

// The example as shipped, and with its loading line replaced by its folder
// lines, for the plug-in's own folder and for a copy's in a folder whose name
// ends in the byte of "]".
std::vector<LoadingVariant> LoadingVariants(const char *name)
{
    const std::string shipped = ReadExample(name);
    const std::string bare = BareLine(shipped, name);
    std::vector<LoadingVariant> variants = {{std::string(name) + " as shipped", shipped}};
    const std::string folders[] = {Narrow(FolderOf(PluginPath())), FolderEndingInBracketByte()};
    for (const std::string &folder : folders)
        variants.push_back({std::string(name) + " loading from the folder " + folder,
                            Replaced(shipped, bare, FolderLines(shipped, name, folder))});
    return variants;
}

const char kStockCpathFindsNoModule[] =
    "local ok, message = pcall(require, 'rivo_grapheditor')\n"
    "if ok then return 1 end\n"
    "return message:find(\"module 'rivo_grapheditor' not found\", 1, true) and 0 or 2\n";

// Runs an example whole; it returns its function of t, which is then called
// at each t. -1 for every call where that fails, with a test failure.
std::vector<double> RunExample(const LuaApi &lua, lua_State *L, const std::string &text,
                               const std::string &what, const std::vector<double> &ts)
{
    std::vector<double> results(ts.size(), -1);
    lua.lua_settop(L, 0);
    if (lua.luaL_loadstring(L, text.c_str()) != 0 || lua.lua_pcall(L, 0, 1, 0) != 0) {
        ADD_FAILURE() << what << " failed: " << lua.lua_tolstring(L, -1, NULL);
        lua.lua_settop(L, 0);
        return results;
    }
    for (size_t i = 0; i < ts.size(); i++) {
        lua.lua_pushvalue(L, 1);
        lua.lua_pushnumber(L, ts[i]);
        if (lua.lua_pcall(L, 1, 1, 0) == 0)
            results[i] = lua.lua_tonumber(L, -1);
        else
            ADD_FAILURE() << what << " at t = " << ts[i] << " failed: " << lua.lua_tolstring(L, -1, NULL);
        lua.lua_settop(L, 1);
    }
    lua.lua_settop(L, 0);
    return results;
}

void TheExamplesLoadingLinesFindTheRunningPluginWithTheStockCpath()
{
    ShapeGraphsOneAndTwo();
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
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
        for (const LoadingVariant &variant : LoadingVariants(example.file)) {
            lua_State *L = NewState(lua);
            ASSERT_NE(L, nullptr);
            // The runtime's own search path does not reach a file ending in .auf.
            EXPECT_EQ(RunWith(lua, L, kStockCpathFindsNoModule, ""), 0)
                << variant.what << ": with the stock package.cpath, require should not find the module";
            std::vector<double> got = RunExample(lua, L, variant.text, variant.what, ts);
            for (size_t i = 0; i < ts.size(); i++)
                EXPECT_NEAR(got[i], example.want(kSamples[i]), 1e-12) << variant.what << ", t = " << ts[i];
            lua.lua_close(L);
        }
    }
    // In [[ ]] the folder ending in the byte of "]" ends the string early.
    lua_State *L = lua.luaL_newstate();
    ASSERT_NE(L, nullptr);
    const std::string plain = "local plugin_folder = [[" + FolderEndingInBracketByte() + "]]\n";
    EXPECT_NE(lua.luaL_loadstring(L, plain.c_str()), 0) << "[[ ]] around such a folder should not compile";
    lua.lua_close(L);
}

// The per-pixel example, loaded by each of its ways, tones a picture's
// worth of bytes through rivo_grapheditor.jit in one loop (compiled under
// LuaJIT), in the buffer it names for the runtime: an FFI uint8_t array
// under LuaJIT, a table from index 0 under Lua 5.1. Every byte b becomes
// graph 1's value at b / 255, that is at column b x 511 / 255 cut down,
// as a byte.
void ThePerPixelExampleTonesEveryPixelWithGraphOne()
{
    ShapeGraphsOneAndTwo();
    reference::Values graph1;
    reference::Evaluate(reference::AsCurve(SaveBlock().graphs[0]), &graph1);
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));

    // 200000 bytes cycling through 0..255; the result is the number of
    // bytes whose new value is not graph 1's.
    std::string check = "local want = {";
    for (int byte = 0; byte < 256; byte++)
        check += std::to_string(reference::ValueAt(graph1, byte * 511 / 255)) + ", ";
    check += "}\n"
        "local count = 200000\n"
        "local picture = jit and require('ffi').new('uint8_t[?]', count) or {}\n"
        "for i = 0, count - 1 do picture[i] = i % 256 end\n"
        "tone(picture, count)\n"
        "local wrong = 0\n"
        "for i = 0, count - 1 do\n"
        "    if picture[i] ~= want[i % 256 + 1] then wrong = wrong + 1 end\n"
        "end\n"
        "return wrong\n";
    for (const LoadingVariant &variant : LoadingVariants("pixels.lua")) {
        lua_State *L = NewState(lua);
        ASSERT_NE(L, nullptr);
        const std::string chunk = "local tone = (function(...)\n" + variant.text + "\nend)()\n" + check;
        EXPECT_EQ(RunWith(lua, L, chunk.c_str(), ""), 0) << variant.what;
        lua.lua_close(L);
    }
}

void ACopyOfTheFileLoadedAsAModuleReadsTheRunningPluginsGraphs()
{
    // The obvious workaround for a cpath without ?.auf: a copy named .dll in
    // a folder of the scripts.
    const std::wstring copy = PluginCopy();
    ASSERT_FALSE(copy.empty());
    const std::wstring folder = FolderOf(copy);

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
    lua.lua_close(L);
}

// --- A host runs a script's chunk, its loading lines included, on every
// frame, in one state that lives as long as the host. Loading again must
// give the same table and the same getvalue, make nothing new (above all no
// new FFI type, of which LuaJIT has a bounded number), search no file and
// leave package.cpath as it was: the last frames cost what the first did.

const int kFrames = 20000;
const int kMeasuredFrames = 1000;
const int kRounds = 10;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The loading lines of the examples for both modules and the folder lines,
// each in a block of its own, then a check that each gives what it gave on
// the first frame: 1 when so, 0 otherwise.
std::string FrameChunk()
{
    const std::string opacity = ReadExample("opacity.lua"), pixels = ReadExample("pixels.lua");
    const std::string folder = Narrow(FolderOf(PluginPath()));
    return "local first, fast, fromFolder\n"
           "do\n" + BareLine(opacity, "opacity.lua") + "\nfirst = grapheditor\nend\n"
           "do\n" + BareLine(pixels, "pixels.lua") + "\nfast = grapheditor\nend\n"
           "do\n" + FolderLines(opacity, "opacity.lua", folder) + "fromFolder = grapheditor\nend\n"
           "if not frameOne then\n"
           "    frameOne = {first = first, getvalue = first.getvalue, fast = fast, fastGetvalue = fast.getvalue,\n"
           "                cpath = package.cpath}\n"
           "end\n"
           "return (first == frameOne.first and first.getvalue == frameOne.getvalue and first == rivo.grapheditor\n"
           "        and fromFolder == first and fast == frameOne.fast and fast.getvalue == frameOne.fastGetvalue\n"
           "        and package.cpath == frameOne.cpath) and 1 or 0\n";
}

const char kMemory[] =
    "collectgarbage('collect')\n"
    "collectgarbage('collect')\n"
    "return collectgarbage('count')\n";

// One frame: the chunk loaded and run as a host runs a script. Its time in
// microseconds; *same is whether it gave what it gave on the state's first
// frame. -1, with a test failure, when it fails.
double RunFrame(const LuaApi &lua, lua_State *L, const std::string &chunk, bool *same)
{
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    int status = lua.luaL_loadstring(L, chunk.c_str());
    if (status == 0)
        status = lua.lua_pcall(L, 0, 1, 0);
    QueryPerformanceCounter(&after);
    if (status != 0) {
        ADD_FAILURE() << "a frame failed: " << lua.lua_tolstring(L, -1, NULL);
        lua.lua_settop(L, 0);
        return -1;
    }
    *same = lua.lua_tonumber(L, -1) == 1;
    lua.lua_settop(L, 0);
    return (after.QuadPart - before.QuadPart) * 1e6 / frequency.QuadPart;
}

// The loading lines alone, run again in one state: by package.loadlib as
// the examples give it and by require (the plug-in's path as
// package.cpath), for both modules, beside one table read. Printed in ns
// per run beyond a loop without them, the median of rounds in which every
// line runs once, so that a busy moment weighs on all alike.
void PrintWhatRunningTheLoadingLinesAgainCosts(const LuaApi &lua)
{
    const int kRuns = 10000, kCostRounds = 5;
    lua_State *L = NewState(lua);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(RunChunk(lua, L,
                       "package.cpath = ...\n"
                       "grapheditor = assert(package.loadlib('rivo_grapheditor.auf', 'luaopen_rivo_grapheditor'))()\n"
                       "open = assert(package.loadlib('rivo_grapheditor.auf', 'luaopen_rivo_grapheditor_jit'))\n"
                       "open()\n"
                       "assert(require 'rivo_grapheditor' == grapheditor and require 'rivo_grapheditor.jit')\n"
                       "return 1\n"),
              1);
    struct Line {
        const char *name, *code;
        std::vector<double> ns;
    } lines[] = {
        {"", "loaded = i"},
        {"package.loadlib, rivo_grapheditor", "loaded = assert(package.loadlib(\"rivo_grapheditor.auf\", "
                                              "\"luaopen_rivo_grapheditor\"))()"},
        {"package.loadlib, rivo_grapheditor.jit", "loaded = assert(package.loadlib(\"rivo_grapheditor.auf\", "
                                                  "\"luaopen_rivo_grapheditor_jit\"))()"},
        {"require, rivo_grapheditor", "loaded = require \"rivo_grapheditor\""},
        {"require, rivo_grapheditor.jit", "loaded = require \"rivo_grapheditor.jit\""},
        {"the .jit entry alone, from package.loadlib's function kept", "loaded = open()"},
        {"a table read", "loaded = grapheditor.getvalue"},
    };
    for (int round = 0; round < kCostRounds; round++) {
        double empty = 0;
        for (Line &line : lines) {
            const std::string chunk = "local grapheditor, open, loaded = grapheditor, open\nfor i = 1, " +
                                      std::to_string(kRuns) + " do\n" + line.code + "\nend\nreturn 1\n";
            // The garbage of the lines before is not this line's to collect.
            RunWith(lua, L, "collectgarbage() return 1", "");
            LARGE_INTEGER frequency, before, after;
            QueryPerformanceFrequency(&frequency);
            QueryPerformanceCounter(&before);
            ASSERT_EQ(RunWith(lua, L, chunk.c_str(), ""), 1);
            QueryPerformanceCounter(&after);
            const double ns = (after.QuadPart - before.QuadPart) * 1e9 / frequency.QuadPart / kRuns;
            if (line.name[0] == '\0')
                empty = ns;
            else
                line.ns.push_back(ns - empty);
        }
    }
    lua.lua_close(L);
    std::string shown;
    for (const Line &line : lines)
        if (line.name[0] != '\0') {
            char part[128];
            snprintf(part, sizeof part, "%s%s %.1f", shown.empty() ? "" : "; ", line.name, Median(line.ns));
            shown += part;
        }
    printf("loading lines run again in one state (%s), ns per run beyond an empty loop, median of %d rounds of %d "
           "runs: %s\n",
           LuaFixtureIsLuaJit() ? "LuaJIT" : "Lua 5.1", kCostRounds, kRuns, shown.c_str());
}

void TheLoadingLinesRunOnEveryFrameOfOneStateGiveTheSameFunctionsCheaply()
{
    ShapeGraphsOneAndTwo();
    LuaApi lua;
    ASSERT_TRUE(LoadLuaApi(&lua));
    lua_State *L = NewState(lua);
    ASSERT_NE(L, nullptr);
    const std::string chunk = FrameChunk();
    std::vector<double> first, last;
    double memoryAtFrameOne = 0;
    int wrongFrames = 0;
    for (int frame = 1; frame <= kFrames; frame++) {
        bool same = false;
        const double microseconds = RunFrame(lua, L, chunk, &same);
        ASSERT_GE(microseconds, 0) << "frame " << frame;
        if (!same && ++wrongFrames <= 3)
            ADD_FAILURE() << "frame " << frame << ": the loading lines gave other tables or functions, or "
                          << "another package.cpath, than on the first frame";
        if (frame <= kMeasuredFrames)
            first.push_back(microseconds);
        if (frame > kFrames - kMeasuredFrames)
            last.push_back(microseconds);
        if (frame == 1)
            memoryAtFrameOne = RunWith(lua, L, kMemory, "");
    }
    EXPECT_EQ(wrongFrames, 0);
    const double memoryAtLastFrame = RunWith(lua, L, kMemory, "");
    EXPECT_LT(memoryAtLastFrame - memoryAtFrameOne, 64) << "kilobytes more after " << kFrames << " frames";
    // What the frames gave is still the module: the same curves, and under
    // LuaJIT the compiled way, with the FFI as usable as before.
    EXPECT_EQ(RunWith(lua, L,
                      "local function steps(value) return math.floor(value * 255 + 0.5) end\n"
                      "return steps(frameOne.getvalue(0, 200.5 / 511)) + 1000 * steps(frameOne.fastGetvalue(1, 300.5 / 511))",
                      ""),
              155 + 1000.0 * 205);
    if (LuaFixtureIsLuaJit()) {
        EXPECT_EQ(RunWith(lua, L, "return debug.getinfo(frameOne.fastGetvalue, 'S').what == 'Lua' and 1 or 0", ""), 1)
            << "rivo_grapheditor.jit's getvalue is no longer the compiled way";
        EXPECT_EQ(RunWith(lua, L,
                          "local ffi = require 'ffi'\n"
                          "return ffi.new(ffi.typeof('struct { int32_t frames; }'), tonumber(...)).frames\n",
                          std::to_string(kFrames)),
                  kFrames)
            << "the FFI after the frames";
    }

    // The cost, side by side, so that a busy moment of this shared machine
    // weighs on both alike: rounds of more frames of this state, each beside
    // the first frames of a new state.
    std::vector<double> ratios, laterFrames, firstFrames;
    for (int round = 0; round < kRounds; round++) {
        lua_State *fresh = NewState(lua);
        ASSERT_NE(fresh, nullptr);
        std::vector<double> later, early;
        for (int frame = 0; frame < kMeasuredFrames / kRounds; frame++) {
            bool same = false;
            later.push_back(RunFrame(lua, L, chunk, &same));
            ASSERT_GE(later.back(), 0);
        }
        for (int frame = 0; frame < kMeasuredFrames / kRounds; frame++) {
            bool same = false;
            early.push_back(RunFrame(lua, fresh, chunk, &same));
            ASSERT_GE(early.back(), 0);
        }
        lua.lua_close(fresh);
        ratios.push_back(Median(later) / Median(early));
        laterFrames.insert(laterFrames.end(), later.begin(), later.end());
        firstFrames.insert(firstFrames.end(), early.begin(), early.end());
    }
    lua.lua_close(L);
    const double sideBySide = Median(ratios);
    printf("loading lines on every frame (%s): after %d frames in one state, %d more cost %.2f times the first %d "
           "of new states, side by side (median of %d rounds; frames' medians %.1f and %.1f us); goal at most 1.2: "
           "%s. In the run itself the last %d cost %.2f times the first %d (medians %.1f and %.1f us). Memory %+.1f KB "
           "from the first frame\n",
           LuaFixtureIsLuaJit() ? "LuaJIT" : "Lua 5.1", kFrames, kMeasuredFrames, sideBySide, kMeasuredFrames,
           kRounds, Median(laterFrames), Median(firstFrames), sideBySide <= 1.2 ? "met" : "NOT MET", kMeasuredFrames,
           Median(last) / Median(first), kMeasuredFrames, Median(last), Median(first),
           memoryAtLastFrame - memoryAtFrameOne);
    PrintWhatRunningTheLoadingLinesAgainCosts(lua);
}

}  // namespace

void RegisterLuaScriptTests()
{
    REGISTER_LUA_TEST(ScriptsInTheSameProcessReadTheEditorsGraphs);
    REGISTER_LUA_TEST(AnEntryCalledFromAProgramThatExportsNoLuaServesTheLua51DllLoaded);
    REGISTER_LUA_TEST(TheExamplesLoadingLinesFindTheRunningPluginWithTheStockCpath);
    REGISTER_LUA_TEST(ThePerPixelExampleTonesEveryPixelWithGraphOne);
    REGISTER_LUA_TEST(ACopyOfTheFileLoadedAsAModuleReadsTheRunningPluginsGraphs);
    REGISTER_LUA_TEST(TheLoadingLinesRunOnEveryFrameOfOneStateGiveTheSameFunctionsCheaply);
}
