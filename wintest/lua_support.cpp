/*
 * Support for the Windows suite's Lua tests. It registers each Lua test as a gtest case in the
 * suite LuaTest at run time, picks the fixture lua51.dll from an environment variable and binds
 * its API. It runs chunks and getvalue calls from C, and reports Lua errors as test failures.
 * NewStateWithModule builds on NewState and RunChunk: the plug-in's ANSI path becomes the chunk's
 * argument, and package.loadlib opens the module.
 */
#include "lua_support.h"

#include <stdio.h>

#include <gtest/gtest.h>

#include "lua_state_windows.h"
#include "support.h"

namespace {

// Wraps a plain function as the body of a PluginTest, so the suite's fixture set-up and tear-down
// run around each registered function.
class LuaTestCase : public PluginTest {
public:
    explicit LuaTestCase(void (*body)()) : body_(body) {}
    void TestBody() override { body_(); }

private:
    void (*body_)();
};

}  // namespace

void RegisterLuaTest(const char *name, void (*body)(), const char *file, int line)
{
    // gtest calls this factory each time the test runs, and each call makes a new test object
    // around the same body.
    testing::RegisterTest("LuaTest", name, nullptr, nullptr, file, line,
                          [body]() -> LuaTestCase * { return new LuaTestCase(body); });
}

std::wstring LuaFixtureName()
{
    wchar_t name[64];
    // The call returns 0 when the variable is unset, and the needed size when the value does not
    // fit. So only names of 1 to 63 characters count, and anything else falls back to the default
    // fixture.
    DWORD length = GetEnvironmentVariableW(L"RIVO_LUA_FIXTURE", name, 64);
    return length > 0 && length < 64 ? name : L"";
}

bool LuaFixtureIsLuaJit()
{
    return LuaFixtureName() == L"luajit";
}

std::wstring LuaFixturePath()
{
    std::wstring name = LuaFixtureName();
    if (name.empty())
        return PathBesideProgram(L"..\\fixtures\\lua51.dll");
    // For example, RIVO_LUA_FIXTURE=luajit gives ..\fixtures\luajit\lua51.dll.
    return PathBesideProgram((L"..\\fixtures\\" + name + L"\\lua51.dll").c_str());
}

std::wstring OtherLuaFixturePath()
{
    // Any fixture name other than luajit maps to the LuaJIT file here.
    return PathBesideProgram(LuaFixtureIsLuaJit() ? L"..\\fixtures\\lua51.dll" : L"..\\fixtures\\luajit\\lua51.dll");
}

bool IsLuaJitRuntime(HMODULE runtime)
{
    return GetProcAddress(runtime, "luaJIT_setmode") != NULL;
}

bool LoadLuaApiFrom(const std::wstring &path, LuaApi *lua)
{
    LuaStateError error;
    bool bound = LoadLuaRuntime(path.c_str(), lua, &error);
    EXPECT_TRUE(bound) << error.text;
    return bound;
}

bool LoadLuaApi(LuaApi *lua)
{
    if (!LoadLuaApiFrom(LuaFixturePath(), lua))
        return false;
    // The runtime asked for is the one bound.
    HMODULE library = GetModuleHandleW(LuaFixturePath().c_str());
    // A NULL handle, meaning nothing is loaded from that exact path, reads as not LuaJIT.
    bool luaJit = library != NULL && IsLuaJitRuntime(library);
    EXPECT_EQ(luaJit, LuaFixtureIsLuaJit()) << "the lua51.dll loaded is " << (luaJit ? "LuaJIT's" : "not LuaJIT's");
    return true;
}

std::string Narrow(const std::wstring &text)
{
    char buffer[MAX_PATH * 4];
    // A failed conversion, including a path too long for the buffer, gives an empty string.
    if (WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof buffer, NULL, NULL) == 0)
        return "";
    return buffer;
}

std::wstring FolderOf(const std::wstring &path)
{
    size_t end = path.find_last_of(L"\\/");
    // A path with no separator gives "."; for example, C:\a\b.dll gives C:\a.
    return end == std::wstring::npos ? L"." : path.substr(0, end);
}

std::string PluginPathForLua()
{
    return Narrow(PluginPath());
}

double RunChunk(const LuaApi &lua, lua_State *L, const char *chunk)
{
    return RunWith(lua, L, chunk, PluginPathForLua());
}

double RunWith(const LuaApi &lua, lua_State *L, const char *chunk, const std::string &argument)
{
    // Clearing first puts the compiled chunk at index 1, whatever an earlier call left behind.
    lua.lua_settop(L, 0);
    double result = -1;
    if (lua.luaL_loadstring(L, chunk) != 0) {
        ADD_FAILURE() << "does not compile: " << lua.lua_tolstring(L, -1, NULL) << "\n" << chunk;
    } else {
        // This string becomes the chunk's `...`.
        lua.lua_pushstring(L, argument.c_str());
        if (lua.lua_pcall(L, 1, 1, 0) == 0)
            result = lua.lua_tonumber(L, -1);
        else
            ADD_FAILURE() << "failed: " << lua.lua_tolstring(L, -1, NULL) << "\n" << chunk;
    }
    lua.lua_settop(L, 0);
    return result;
}

lua_State *NewState(const LuaApi &lua)
{
    LuaStateError error;
    lua_State *L = NewLuaState(lua, &error);
    EXPECT_NE(L, nullptr) << error.text;
    return L;
}

lua_State *NewStateWithModule(const LuaApi &lua)
{
    lua_State *L = NewState(lua);
    if (L == NULL)
        return NULL;
    // The result is 1 only when loadlib found the entry point and open() ran. Otherwise RunChunk
    // returns -1, and the state is closed so the caller gets NULL.
    double loaded = RunChunk(lua, L,
                             "local open = assert(package.loadlib(..., 'luaopen_rivo_grapheditor'))\n"
                             "open()\n"
                             "return 1\n");
    if (loaded != 1) {
        lua.lua_close(L);
        return NULL;
    }
    return L;
}

double CallGetValue(const LuaApi &lua, lua_State *L, double index, double t)
{
    // The rivo and grapheditor tables stay on the stack under the function. pcall pops only the
    // function and its arguments, so the final settop(0) removes them too.
    lua.lua_getfield(L, LUA_GLOBALSINDEX, "rivo");
    lua.lua_getfield(L, -1, "grapheditor");
    lua.lua_getfield(L, -1, "getvalue");
    lua.lua_pushnumber(L, index);
    lua.lua_pushnumber(L, t);
    double result = -1;
    if (lua.lua_pcall(L, 2, 1, 0) == 0)
        result = lua.lua_tonumber(L, -1);
    else
        ADD_FAILURE() << "getvalue failed: " << lua.lua_tolstring(L, -1, NULL);
    lua.lua_settop(L, 0);
    return result;
}

void ShapeGraphsOneAndTwo()
{
    Press(200, 100, true);
    Release(200, 100);
    ShowGraph(2);
    Press(300, 50, true);
    Release(300, 50);
    ShowGraph(1);
}

// For each t, the integer values expected on graphs 1 and 2. For example, 100.5/511 times 511 is
// 100.5, which truncates to column 100.
const Sample kSamples[7] = {
    {0.0, 0, 0},
    {100.5 / 511, 77, 68},
    {200.5 / 511, 155, 136},
    {300.5 / 511, 187, 205},
    {355.5 / 511, 204, 218},
    {1.0, 255, 255},
    {2.0, 255, 255},
};

std::wstring CopyBesideProgram(const std::wstring &from, const std::wstring &folderName,
                               const std::wstring &fileName)
{
    const std::wstring folder = PathBesideProgram(folderName.c_str());
    const std::wstring copy = folder + L"\\" + fileName;
    // The call fails harmlessly when the folder already exists.
    CreateDirectoryW(folder.c_str(), NULL);
    // A copy the process has already loaded is kept as it is. Otherwise CopyFileW overwrites any
    // existing file.
    if (GetModuleHandleW(copy.c_str()) == NULL && !CopyFileW(from.c_str(), copy.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy " << Narrow(from) << " to " << Narrow(copy);
        return L"";
    }
    return copy;
}

std::wstring PluginCopy()
{
    return CopyBesideProgram(PluginPath(), L"copied-module", L"rivo_grapheditor.dll");
}

std::string ReadExample(const char *name)
{
    std::wstring path = PathBesideProgram(L"examples\\");
    // Each byte is widened on its own, so only ASCII names map correctly.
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
