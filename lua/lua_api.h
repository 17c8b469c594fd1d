// Lua 5.1's C API as a table of functions, for programs that take it from a
// Lua runtime at run time instead of linking it: the module (from whichever
// runtime loads it), the preview's script engine and the Windows tests (from
// a lua51.dll). This is Lua's API, not the plug-in's: it includes Lua's own
// headers and nothing else, and every function's type is the one those
// headers declare.
#ifndef RIVO_LUA_LUA_API_H
#define RIVO_LUA_LUA_API_H

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// Every Lua API function any program here calls, once. A name is spelled
// nowhere else as a string: binders take it from this list.
#define LUA_API_FUNCTIONS(X) \
    X(luaL_loadbuffer)       \
    X(luaL_loadfile)         \
    X(luaL_loadstring)       \
    X(luaL_newstate)         \
    X(luaL_openlibs)         \
    X(lua_close)             \
    X(lua_createtable)       \
    X(lua_error)             \
    X(lua_getfield)          \
    X(lua_gettop)            \
    X(lua_objlen)            \
    X(lua_pcall)             \
    X(lua_pushcclosure)      \
    X(lua_pushinteger)       \
    X(lua_pushlightuserdata) \
    X(lua_pushnumber)        \
    X(lua_pushstring)        \
    X(lua_pushvalue)         \
    X(lua_rawget)            \
    X(lua_rawgeti)           \
    X(lua_rawset)            \
    X(lua_setfield)          \
    X(lua_settop)            \
    X(lua_toboolean)         \
    X(lua_tocfunction)       \
    X(lua_tointeger)         \
    X(lua_tolstring)         \
    X(lua_tonumber)          \
    X(lua_type)              \
    X(lua_typename)

// One runtime's functions, each field named as the function it holds:
// lua.lua_getfield(L, ...) calls that runtime's lua_getfield.
struct LuaApi {
#define LUA_API_FIELD(name) decltype(&::name) name;
    LUA_API_FUNCTIONS(LUA_API_FIELD)
#undef LUA_API_FIELD
};

#ifdef _WIN32
#include <windows.h>

// Fills api with the functions that `library` exports under these names.
// True when it exports every one; otherwise false, with the first name it
// lacks in *missing (when missing is not null), and api must not be used.
bool BindLuaApi(HMODULE library, LuaApi *api, const char **missing);
#endif

#endif
