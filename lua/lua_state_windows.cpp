/*
 * Opens a Lua state from a runtime DLL given by its path. OpenLuaState first loads the library and
 * binds its API through LoadLuaRuntime, then NewLuaState makes the state and opens the standard
 * libraries. Each failure writes a message naming the runtime's file into error->text and gives
 * false or null.
 */
#include "lua_state_windows.h"

#include <stdio.h>

// A path as the messages show it: in the ANSI code page, as Lua's own
// messages show file names.
static void NarrowPath(const wchar_t *path, char *out, int size)
{
    // When conversion fails, for instance because the path does not fit in size bytes, a fixed
    // text stands in so the message still reads.
    if (WideCharToMultiByte(CP_ACP, 0, path, -1, out, size, NULL, NULL) == 0)
        snprintf(out, (size_t)size, "(a path this code page cannot show)");
}

bool LoadLuaRuntime(const wchar_t *path, LuaApi *api, LuaStateError *error)
{
    char shown[MAX_PATH * 4];
    HMODULE library = LoadLibraryW(path);
    if (library == NULL) {
        DWORD code = GetLastError();
        NarrowPath(path, shown, (int)sizeof shown);
        snprintf(error->text, sizeof error->text, "cannot load the Lua runtime %s (error %lu)", shown,
                 (unsigned long)code);
        return false;
    }
    const char *missing = NULL;
    // A runtime lacking a function is freed again; on success the handle is not kept, so the
    // library stays loaded.
    if (!BindLuaApi(library, api, &missing)) {
        NarrowPath(path, shown, (int)sizeof shown);
        snprintf(error->text, sizeof error->text, "the Lua runtime %s lacks %s", shown, missing);
        FreeLibrary(library);
        return false;
    }
    return true;
}

lua_State *NewLuaState(const LuaApi &api, LuaStateError *error)
{
    lua_State *L = api.luaL_newstate();
    if (L == NULL) {
        // The runtime's file, found by the address of its own function.
        char shown[MAX_PATH * 4] = "";
        wchar_t path[MAX_PATH * 2];
        HMODULE library = NULL;
        // The lookup takes no reference. If either call fails, shown stays empty and the message
        // names no file.
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(api.luaL_newstate), &library) &&
            GetModuleFileNameW(library, path, MAX_PATH * 2) != 0)
            NarrowPath(path, shown, (int)sizeof shown);
        snprintf(error->text, sizeof error->text, "the Lua runtime %s made no Lua state", shown);
        return NULL;
    }
    api.luaL_openlibs(L);
    return L;
}

lua_State *OpenLuaState(const wchar_t *path, LuaApi *api, LuaStateError *error)
{
    // The state is made only after every function is bound, and api keeps those functions for the
    // caller.
    if (!LoadLuaRuntime(path, api, error))
        return NULL;
    return NewLuaState(*api, error);
}
