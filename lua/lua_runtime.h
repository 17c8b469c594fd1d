// Where the Lua runtime comes from, and every Lua API function the modules
// call, in one list. On Linux the interpreter that loads a module provides
// them. On Windows it is lua51.dll, bound on first use so that the plug-in
// side loads and runs in a process without any Lua: lua_runtime_windows.cpp
// defines a thunk for each function listed here and looks up exactly these.
#ifndef RIVO_LUA_LUA_RUNTIME_H
#define RIVO_LUA_LUA_RUNTIME_H

#include <stddef.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// X(result, name, parameters, arguments) for each function.
// What rivo_grapheditor needs; lua_pop and lua_newtable are macros over these.
#define RIVO_LUA_MODULE_FUNCTIONS(X)                                                             \
    X(void, lua_getfield, (lua_State * L, int index, const char *k), (L, index, k))              \
    X(void, lua_setfield, (lua_State * L, int index, const char *k), (L, index, k))              \
    X(int, lua_type, (lua_State * L, int index), (L, index))                                     \
    X(void, lua_settop, (lua_State * L, int index), (L, index))                                  \
    X(int, lua_gettop, (lua_State * L), (L))                                                     \
    X(void, lua_createtable, (lua_State * L, int narr, int nrec), (L, narr, nrec))               \
    X(void, lua_pushvalue, (lua_State * L, int index), (L, index))                               \
    X(void, lua_pushcclosure, (lua_State * L, lua_CFunction fn, int n), (L, fn, n))              \
    X(lua_Integer, lua_tointeger, (lua_State * L, int index), (L, index))                        \
    X(lua_Number, lua_tonumber, (lua_State * L, int index), (L, index))                          \
    X(void, lua_pushnumber, (lua_State * L, lua_Number n), (L, n))

// What rivo_grapheditor.jit needs beyond those for its LuaJIT way: running
// its Lua source with the tables' addresses. Without them it gives getvalue.
#define RIVO_LUA_JIT_FUNCTIONS(X)                                                                \
    X(int, luaL_loadbuffer, (lua_State * L, const char *buffer, size_t size, const char *name),  \
      (L, buffer, size, name))                                                                   \
    X(int, lua_pcall, (lua_State * L, int nargs, int nresults, int errfunc),                     \
      (L, nargs, nresults, errfunc))                                                             \
    X(void, lua_pushlightuserdata, (lua_State * L, void *p), (L, p))                             \
    X(void, lua_pushstring, (lua_State * L, const char *s), (L, s))

#ifdef _WIN32
// Loads lua51.dll on the first call and keeps it; true when the library and
// every function of the list are there. Until one of these returned true for
// its list, no function of that list is called.
bool LuaRuntimeBound();     // RIVO_LUA_MODULE_FUNCTIONS
bool LuaJitFunctionsBound();  // RIVO_LUA_JIT_FUNCTIONS
#else
inline bool LuaRuntimeBound() { return true; }
inline bool LuaJitFunctionsBound() { return true; }
#endif

#endif
