// A Lua runtime that a program loads itself, as a script engine brings its
// lua51.dll along: the DLL loaded by path, Lua's API bound from its exports,
// and new states with the standard libraries. For the preview's script
// engine and the Windows tests; the module binds whichever runtime calls it
// instead (lua_runtime_windows.cpp).
#ifndef RIVO_LUA_LUA_STATE_WINDOWS_H
#define RIVO_LUA_LUA_STATE_WINDOWS_H

#include "lua_api.h"

// What failed, with the runtime's file: "cannot load the Lua runtime PATH
// (error N)", "the Lua runtime PATH lacks NAME" or "the Lua runtime PATH
// made no Lua state".
struct LuaStateError {
    char text[1024];
};

// Loads the runtime at path and binds api from it. False, with the reason,
// when the file cannot be loaded or lacks a function; the file is then not
// kept loaded by this call.
bool LoadLuaRuntime(const wchar_t *path, LuaApi *api, LuaStateError *error);

// A new state of a bound runtime with the standard libraries open; null,
// with the reason, when the runtime makes none.
lua_State *NewLuaState(const LuaApi &api, LuaStateError *error);

// Both: the runtime at path loaded and bound, and a new state of it.
lua_State *OpenLuaState(const wchar_t *path, LuaApi *api, LuaStateError *error);

#endif
