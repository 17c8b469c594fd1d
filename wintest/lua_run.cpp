// Runs a Lua file in the process of a script engine that brings lua51.dll
// along, for the Lua tests of the Windows builds:
//
//   rivo_lua_run LUA51_DLL SCRIPT [ARG...]
//
// LUA51_DLL is loaded by path before anything else; a module the script
// loads (the plug-in file) then binds that same runtime. The script gets
// ARG... as its arguments (...) and returns the number of cases it checked.
// The run fails (exit status 1, with the reason on stderr) when the runtime
// cannot be loaded, when the script does not load or raises an error, and
// when it returns no positive number: a file that checked nothing must not
// pass.
#include <stdio.h>

#include <string>

#include "lua_state_windows.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: rivo_lua_run LUA51_DLL SCRIPT [ARG...]\n");
        return 2;
    }
    const char *runtime = argv[1];
    const char *script = argv[2];
    // The command line comes in the ANSI code page; the loader takes the
    // runtime's path widened from it, as LoadLibraryA would.
    wchar_t runtimePath[MAX_PATH * 2];
    MultiByteToWideChar(CP_ACP, 0, runtime, -1, runtimePath, MAX_PATH * 2);
    LuaApi lua;
    LuaStateError error;
    lua_State *L = OpenLuaState(runtimePath, &lua, &error);
    if (L == NULL) {
        fprintf(stderr, "rivo_lua_run: %s\n", error.text);
        return 1;
    }
    if (lua.luaL_loadfile(L, script) != 0) {
        fprintf(stderr, "rivo_lua_run: %s\n", lua.lua_tolstring(L, -1, NULL));
        return 1;
    }
    for (int i = 3; i < argc; i++)
        lua.lua_pushstring(L, argv[i]);
    if (lua.lua_pcall(L, argc - 3, 1, 0) != 0) {
        const char *message = lua.lua_tolstring(L, -1, NULL);
        fprintf(stderr, "rivo_lua_run: %s failed:\n%s\n", script, message ? message : "(an error that is no string)");
        return 1;
    }
    // lua_tonumber gives 0 for anything that is not a number.
    double cases = lua.lua_tonumber(L, -1);
    lua.lua_close(L);
    if (!(cases >= 1)) {
        fprintf(stderr, "rivo_lua_run: %s checked no cases (it returned no positive count)\n", script);
        return 1;
    }
    fflush(stdout);
    printf("rivo_lua_run: %s: %.0f cases checked\n", script, cases);
    return 0;
}
