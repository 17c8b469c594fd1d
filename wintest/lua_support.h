// The Lua runtime as a script engine brings it along, for the Windows
// suite: the fixture lua51.dll, loaded by path, and what the tests do with it
// (run chunks, call getvalue from C); and the order of the Lua tests.
#ifndef RIVO_WINTEST_LUA_SUPPORT_H
#define RIVO_WINTEST_LUA_SUPPORT_H

#include <stddef.h>
#include <string>
#include <windows.h>

#include "lua_api.h"

// The Lua tests form the suite LuaTest, so that one filter (LuaTest.*) runs
// them again with another runtime. A module binds every runtime that loads
// it for as long as the process runs, so their order matters: main
// registers them, after every test that loads no Lua, by these functions,
// each of which registers one file's tests in that file's order.
void RegisterLuaWithoutRuntimeTests();  // first: no Lua runtime loaded yet
void RegisterLuaEngineTests();          // runtimes under other names, before the fixture
void RegisterLuaNumbersTests();
void RegisterLuaScriptTests();
void RegisterLuaJitTests();
void RegisterLuaRuntimeLimitTests();    // last: takes the module's remaining runtime places

// One Lua test, registered now: a PluginTest whose body is `body`.
void RegisterLuaTest(const char *name, void (*body)(), const char *file, int line);
#define REGISTER_LUA_TEST(body) RegisterLuaTest(#body, body, __FILE__, __LINE__)

// The fixture is built outside the test program's folder, so that nothing
// finds it unless asked for it by path: fixtures\lua51.dll (Lua 5.1's), or
// fixtures\NAME\lua51.dll when the variable RIVO_LUA_FIXTURE names another
// runtime's (luajit: LuaJIT's). Each runtime has a run of the Lua tests of
// its own; the other one is that of the run for the other runtime.
std::wstring LuaFixtureName();
std::wstring LuaFixturePath();
std::wstring OtherLuaFixturePath();
bool LuaFixtureIsLuaJit();
// Whether a runtime is LuaJIT's: only LuaJIT has luaJIT_setmode.
bool IsLuaJitRuntime(HMODULE runtime);

// Loads the fixture and binds its functions; false (with a test failure
// naming what is missing) when it cannot.
bool LoadLuaApi(LuaApi *lua);
// The same for the runtime in `path`.
bool LoadLuaApiFrom(const std::wstring &path, LuaApi *lua);

// The plug-in file's path as a Lua string (the ANSI code page).
std::string PluginPathForLua();
std::string Narrow(const std::wstring &text);
std::wstring FolderOf(const std::wstring &path);

// A new state with the standard libraries; null, with a test failure naming
// why, when the runtime makes none.
lua_State *NewState(const LuaApi &lua);

// A new state with the standard libraries in which the plug-in file was
// loaded as a module with package.loadlib; null on failure.
lua_State *NewStateWithModule(const LuaApi &lua);

// Runs a chunk with the plug-in's path as its argument; its one number
// result, or -1 with a test failure when it fails.
double RunChunk(const LuaApi &lua, lua_State *L, const char *chunk);

// Runs a chunk with one string argument; its number result, or -1 with a
// test failure.
double RunWith(const LuaApi &lua, lua_State *L, const char *chunk, const std::string &argument);

// rivo.grapheditor.getvalue(index, t) with both numbers pushed from C, so
// that no Lua arithmetic touches them.
double CallGetValue(const LuaApi &lua, lua_State *L, double index, double t);

// value / 255 for every value, folded by the compiler: no run-time division
// whose rounding could follow this thread's x87 setting.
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
constexpr Scale kScale = MakeScale();

// Graph 1 with a point Ctrl-clicked at (200, 100) and graph 2 with one at
// (300, 50), as the user adds them; graph 1 shown again.
void ShapeGraphsOneAndTwo();

// Their values at some t: at a point's own column its value, 255 - y; between
// two points the change from the left point, truncated toward zero (worked
// out by hand: on graph 1 between (0, 255) and (200, 100) position 100 gives
// 155 x 100 / 200 = 77.5, so 77).
struct Sample {
    double t;
    int graph1;
    int graph2;
};
extern const Sample kSamples[7];

// A copy of the file `from` as folderName\fileName beside the test program
// (left as it is when that copy is loaded already); its path, or empty, with
// a test failure, when it cannot be made.
std::wstring CopyBesideProgram(const std::wstring &from, const std::wstring &folderName,
                               const std::wstring &fileName);

// The plug-in file copied as copied-module\rivo_grapheditor.dll: a module
// under another name, which hands over to the running plug-in.
std::wstring PluginCopy();

// A shipped example as text; the build puts a copy beside the test program.
std::string ReadExample(const char *name);

#endif
