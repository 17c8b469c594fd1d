// Script engines as hosts carry them: a Lua runtime under a file name of its
// own, in a folder of its own, sometimes beside another runtime's lua51.dll
// that the loader would find by name, and sometimes more than one runtime
// in one process. The module serves each runtime that loads it through that
// runtime's own functions; a runtime it cannot serve gets a Lua error.
#include <string>
#include <vector>

#include "lua_support.h"
#include "support.h"

namespace {

// A runtime's lua51.dll copied under another name into a folder of its own
// beside the test program, and loaded from there by path. Null, with a test
// failure, when that cannot be done.
HMODULE LoadRuntimeCopy(const std::wstring &runtime, const std::wstring &folderName, const std::wstring &fileName,
                        LuaApi *lua)
{
    const std::wstring copy = CopyBesideProgram(runtime, folderName, fileName);
    if (copy.empty() || !LoadLuaApiFrom(copy, lua))
        return NULL;
    return GetModuleHandleW(copy.c_str());
}

// The read-me's loading lines for both modules, as a script in the host
// runs them, with the plug-in file's name or a copy's path for FILE, and a
// read of graph 1 and graph 2 as ShapeGraphsOneAndTwo leaves them: 155 +
// 1000 x 205 (in steps of 1/255).
const char kLoadBothAndRead[] =
    "local luajit = ...\n"
    "local first = assert(package.loadlib([=[FILE]=], 'luaopen_rivo_grapheditor'))()\n"
    "local fast = assert(package.loadlib([=[FILE]=], 'luaopen_rivo_grapheditor_jit'))()\n"
    "assert(type(first) == 'table' and first == rivo.grapheditor, 'the first module is rivo.grapheditor')\n"
    "local kind = debug.getinfo(fast.getvalue, 'S').what\n"
    "assert(kind == (luajit == 'yes' and 'Lua' or 'C'), 'rivo_grapheditor.jit gave a getvalue in ' .. kind)\n"
    "local function steps(value) return math.floor(value * 255 + 0.5) end\n"
    "return steps(first.getvalue(0, 200.5 / 511)) + 1000 * steps(fast.getvalue(1, 300.5 / 511))\n";
const double kBothRead = 155 + 1000.0 * 205;

std::string LoadBothChunk(const std::string &file)
{
    std::string chunk = kLoadBothAndRead;
    for (size_t at = chunk.find("FILE"); at != std::string::npos; at = chunk.find("FILE", at))
        chunk.replace(at, 4, file);
    return chunk;
}

double LoadBothAndRead(const LuaApi &lua, lua_State *L, HMODULE runtime,
                       const std::string &file = "rivo_grapheditor.auf")
{
    return RunWith(lua, L, LoadBothChunk(file).c_str(), IsLuaJitRuntime(runtime) ? "yes" : "no");
}

struct EngineState {
    LuaApi lua;
    HMODULE runtime = NULL;
    lua_State *L = NULL;
};

// A state of the runtime copied as folderName\fileName, with its libraries.
bool OpenEngineState(const std::wstring &runtime, const std::wstring &folderName, const std::wstring &fileName,
                     EngineState *engine)
{
    engine->runtime = LoadRuntimeCopy(runtime, folderName, fileName, &engine->lua);
    if (engine->runtime == NULL)
        return false;
    engine->L = NewState(engine->lua);
    return engine->L != NULL;
}

const wchar_t kEngineFolder[] = L"engine-runtime";
const wchar_t kEngineFile[] = L"script_engine_lua.dll";

// A module that called one runtime's functions on another's state would
// end the process with an access violation; run on a thread of its own, the
// read ends that thread alone, and the test says what happened.
DWORD guardedThread;

LONG CALLBACK EndTheGuardedThreadOnAFault(EXCEPTION_POINTERS *exception)
{
    if (GetCurrentThreadId() == guardedThread &&
        exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
        ExitThread(1);
    return EXCEPTION_CONTINUE_SEARCH;
}

struct GuardedRead {
    EngineState *engine;
    double read;
};

DWORD WINAPI ReadOnTheGuardedThread(void *argument)
{
    GuardedRead *call = static_cast<GuardedRead *>(argument);
    call->read = LoadBothAndRead(call->engine->lua, call->engine->L, call->engine->runtime);
    return 0;
}

// LoadBothAndRead on a guarded thread; false, with a test failure, when an
// access violation ended it.
bool LoadBothAndReadGuarded(EngineState *engine, double *read)
{
    GuardedRead call = {engine, -1};
    PVOID handler = AddVectoredExceptionHandler(1, EndTheGuardedThreadOnAFault);
    HANDLE thread = CreateThread(NULL, 0, ReadOnTheGuardedThread, &call, CREATE_SUSPENDED, &guardedThread);
    DWORD ended = 1;
    if (thread != NULL) {
        ResumeThread(thread);
        WaitForSingleObject(thread, 60000);
        GetExitCodeThread(thread, &ended);
        CloseHandle(thread);
    }
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(ended, 0u) << "the read ended in an access violation: the module called another runtime's "
                            "functions on this runtime's state";
    *read = call.read;
    return ended == 0;
}

// The other kind's lua51.dll is loaded in the process already, as a host
// may have it for another script engine; the module must still bind the
// runtime that called it, under its own name, and read through that
// runtime's functions (the other kind's would not work on its states). The
// first test to bring this runtime, so that the runtime's first call is the
// one that decides; the lua51.dll is let go after it.
void TheCallingRuntimeIsServedBeforeALua51DllLoadedAlready()
{
    ASSERT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "a test before this one loaded a lua51.dll";
    HMODULE other = LoadLibraryW(OtherLuaFixturePath().c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(GetModuleHandleA("lua51.dll"), other);
    ShapeGraphsOneAndTwo();
    EngineState engine;
    ASSERT_TRUE(OpenEngineState(LuaFixturePath(), kEngineFolder, kEngineFile, &engine));
    ASSERT_NE(IsLuaJitRuntime(engine.runtime), IsLuaJitRuntime(other)) << "two kinds of runtime";
    double read;
    if (!LoadBothAndReadGuarded(&engine, &read))
        return;  // the state is broken: left as it is
    EXPECT_EQ(read, kBothRead);
    engine.lua.lua_close(engine.L);
    // A runtime the module binds stays loaded for good; this one must not.
    FreeLibrary(other);
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "the module holds the lua51.dll that was loaded: it bound it";
}

// No lua51.dll is loaded, so the module can only have served the runtime
// that called it; then another runtime's lua51.dll lies where the loader
// would find it by name, and the module must not load it.
void AnEngineRuntimeUnderAnotherNameServesItsScripts()
{
    ASSERT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "a test before this one loaded a lua51.dll";
    ShapeGraphsOneAndTwo();
    EngineState engine;
    ASSERT_TRUE(OpenEngineState(LuaFixturePath(), kEngineFolder, kEngineFile, &engine));
    EXPECT_EQ(LoadBothAndRead(engine.lua, engine.L, engine.runtime), kBothRead)
        << "with no lua51.dll anywhere";
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr);

    const std::wstring other = FolderOf(OtherLuaFixturePath());
    ASSERT_TRUE(SetDllDirectoryW(other.c_str()));
    lua_State *second = NewState(engine.lua);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LoadBothAndRead(engine.lua, second, engine.runtime), kBothRead)
        << "with another runtime's lua51.dll where the loader finds it";
    EXPECT_EQ(LoadBothAndRead(engine.lua, engine.L, engine.runtime), kBothRead) << "the first state, again";
    // A copy hands over to the running plug-in with the runtime that called.
    lua_State *third = NewState(engine.lua);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(LoadBothAndRead(engine.lua, third, engine.runtime, Narrow(PluginCopy())), kBothRead)
        << "from a copy of the file, with another runtime's lua51.dll where the loader finds it";
    engine.lua.lua_close(third);
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "the module loaded the lua51.dll it found by name";
    // It was there to be found.
    HMODULE found = LoadLibraryA("lua51.dll");
    EXPECT_NE(found, nullptr) << "the other lua51.dll was not where the loader looks";
    if (found != NULL)
        FreeLibrary(found);
    SetDllDirectoryW(NULL);
    engine.lua.lua_close(second);
    engine.lua.lua_close(engine.L);
}

// The runtime of the test above and the other fixture's, each under a name
// of its own, in one process: both read the user's curves live, each
// through its own functions.
void TwoRuntimesInOneProcessEachServeTheirScripts()
{
    ShapeGraphsOneAndTwo();
    EngineState engines[2];
    ASSERT_TRUE(OpenEngineState(LuaFixturePath(), kEngineFolder, kEngineFile, &engines[0]));
    ASSERT_TRUE(OpenEngineState(OtherLuaFixturePath(), L"engine-other", L"other_engine_lua.dll", &engines[1]));
    ASSERT_NE(IsLuaJitRuntime(engines[0].runtime), IsLuaJitRuntime(engines[1].runtime)) << "two kinds of runtime";
    for (EngineState &engine : engines)
        EXPECT_EQ(LoadBothAndRead(engine.lua, engine.L, engine.runtime), kBothRead);
    // The user resets graph 1 (to the diagonal: 155 becomes 99 at column
    // 200); both see it at their next call.
    SendKey(VK_DELETE);
    for (EngineState &engine : engines) {
        EXPECT_EQ(RunWith(engine.lua, engine.L,
                          "local getvalue = rivo.grapheditor.getvalue\n"
                          "return math.floor(getvalue(0, 200.5 / 511) * 255 + 0.5) + "
                          "1000 * math.floor(getvalue(1, 300.5 / 511) * 255 + 0.5)",
                          ""),
                  99 + 1000.0 * 205)
            << (IsLuaJitRuntime(engine.runtime) ? "LuaJIT" : "Lua 5.1");
        engine.lua.lua_close(engine.L);
    }
}

// Past the runtimes the module can serve at once, a further one is refused
// through its own functions, with a Lua error that says so; the runtimes
// served before keep reading. Last of the Lua tests: it takes the places
// that are left.
void ARuntimeBeyondTheModulesPlacesGetsALuaError()
{
    ShapeGraphsOneAndTwo();
    LuaApi fixture;
    ASSERT_TRUE(LoadLuaApi(&fixture));
    lua_State *served = NewStateWithModule(fixture);
    ASSERT_NE(served, nullptr);

    int refused = 0, readRight = 0;
    std::string refusal;
    for (int n = 1; n <= 5; n++) {
        EngineState engine;
        std::wstring number = std::to_wstring(n);
        ASSERT_TRUE(OpenEngineState(LuaFixturePath(), L"engine-" + number, L"engine_lua_" + number + L".dll", &engine));
        LuaApi &lua = engine.lua;
        ASSERT_EQ(lua.luaL_loadstring(engine.L, LoadBothChunk("rivo_grapheditor.auf").c_str()), 0);
        lua.lua_pushstring(engine.L, IsLuaJitRuntime(engine.runtime) ? "yes" : "no");
        if (lua.lua_pcall(engine.L, 1, 1, 0) == 0) {
            EXPECT_EQ(lua.lua_tonumber(engine.L, -1), kBothRead) << "runtime copy " << n;
            readRight++;
        } else {
            const char *message = lua.lua_tolstring(engine.L, -1, NULL);
            refusal = message != NULL ? message : "(no message)";
            // The whole message, as the read-me quotes it for authors.
            EXPECT_EQ(refusal, "rivo_grapheditor: this Lua runtime cannot be served: other Lua runtimes in this "
                               "process already use every one of the module's places for them")
                << "runtime copy " << n;
            refused++;
        }
        lua.lua_close(engine.L);
    }
    EXPECT_GT(refused, 0) << "five more runtimes than the tests before used, and none refused";
    EXPECT_EQ(CallGetValue(fixture, served, 1, 300.5 / 511), kScale.of[205]) << "a runtime served before";
    printf("runtimes beyond the module's places: %d more served, %d refused with \"%s\"\n", readRight, refused,
           refusal.c_str());
    fixture.lua_close(served);
}

}  // namespace

void RegisterLuaEngineTests()
{
    REGISTER_LUA_TEST(TheCallingRuntimeIsServedBeforeALua51DllLoadedAlready);
    REGISTER_LUA_TEST(AnEngineRuntimeUnderAnotherNameServesItsScripts);
    REGISTER_LUA_TEST(TwoRuntimesInOneProcessEachServeTheirScripts);
}

void RegisterLuaRuntimeLimitTests()
{
    REGISTER_LUA_TEST(ARuntimeBeyondTheModulesPlacesGetsALuaError);
}
