// One process runs every Windows check: under 32-bit Wine a process start is
// costly, and the plug-in starts only once per process anyway.
// Usage: rivo_windows_test [gtest options] [PLUGIN]
#include <stdlib.h>

#include "gtest_run.h"
#include "support.h"

#include "lua_support.h"

void RegisterEndOfLifeTests();

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) {
        wchar_t path[MAX_PATH * 2];
        MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH * 2);
        SetPluginPath(path);
    }
    testing::AddGlobalTestEnvironment(new HostEnvironment);
    // Registered here, after every test defined with TEST/TEST_F, which load
    // no Lua, and in this order. A runtime, once loaded and bound by the
    // module, stays for the process: first the plug-in with no runtime at
    // all, then runtimes under other names before any lua51.dll, then the
    // fixture's, and last the test that takes the module's remaining places
    // for runtimes.
    RegisterLuaWithoutRuntimeTests();
    RegisterLuaEngineTests();
    RegisterLuaNumbersTests();
    RegisterLuaScriptTests();
    RegisterLuaJitTests();
    RegisterLuaRuntimeLimitTests();
    // Then the tests that end the plug-in's life in this process.
    RegisterEndOfLifeTests();
    return RunAllTestsRequiringOne();
}
