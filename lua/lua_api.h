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

// Every Lua API function any program here calls, once: MODULE for those the
// module calls, OTHER for those only the preview and the tests call. A name
// is spelled nowhere else as a string: binders take it from this list.
#define LUA_API_LIST(MODULE, OTHER) \
    MODULE(luaL_loadbuffer)         \
    OTHER(luaL_loadfile)            \
    OTHER(luaL_loadstring)          \
    OTHER(luaL_newstate)            \
    OTHER(luaL_openlibs)            \
    OTHER(lua_close)                \
    MODULE(lua_createtable)         \
    MODULE(lua_error)               \
    MODULE(lua_getfield)            \
    MODULE(lua_gettop)              \
    OTHER(lua_objlen)               \
    MODULE(lua_pcall)               \
    MODULE(lua_pushcclosure)        \
    OTHER(lua_pushinteger)          \
    MODULE(lua_pushlightuserdata)   \
    MODULE(lua_pushnumber)          \
    MODULE(lua_pushstring)          \
    MODULE(lua_pushvalue)           \
    MODULE(lua_rawget)              \
    OTHER(lua_rawgeti)              \
    MODULE(lua_rawset)              \
    MODULE(lua_replace)             \
    MODULE(lua_setfield)            \
    MODULE(lua_settop)              \
    OTHER(lua_toboolean)            \
    MODULE(lua_tocfunction)         \
    MODULE(lua_tointeger)           \
    OTHER(lua_tolstring)            \
    MODULE(lua_tonumber)            \
    MODULE(lua_type)                \
    OTHER(lua_typename)

#define LUA_API_NOT_LISTED(name)
// The whole list, and the module's part of it.
#define LUA_API_FUNCTIONS(X) LUA_API_LIST(X, X)
#define LUA_MODULE_API_FUNCTIONS(X) LUA_API_LIST(X, LUA_API_NOT_LISTED)

// One runtime's functions, each field named as the function it holds:
// lua.lua_getfield(L, ...) calls that runtime's lua_getfield. LuaApi holds
// the whole list, LuaModuleApi the module's part.
#define LUA_API_FIELD(name) decltype(&::name) name;
struct LuaApi {
    LUA_API_FUNCTIONS(LUA_API_FIELD)
};
struct LuaModuleApi {
    LUA_MODULE_API_FUNCTIONS(LUA_API_FIELD)
};
#undef LUA_API_FIELD

#ifdef _WIN32
#include <stddef.h>
#include <string.h>
#include <windows.h>

// Where a binder puts the function of each name: one loop binds a list.
struct LuaApiField {
    const char *name;
    size_t offset;
};
#define LUA_API_FIELD_OF(Api, name) {#name, offsetof(Api, name)},

// Fills the fields of `api` named in `fields` with the functions that
// `library` exports under those names. True when it exports every one;
// otherwise false, with the first name it lacks in *missing (when missing
// is not null), and api must not be used.
inline bool BindLuaFunctions(HMODULE library, const LuaApiField *fields, size_t count, void *api,
                             const char **missing)
{
    const char *lacking = library == NULL ? "(no library)" : NULL;
    for (size_t i = 0; i < count && lacking == NULL; i++) {
        FARPROC function = GetProcAddress(library, fields[i].name);
        if (function == NULL)
            lacking = fields[i].name;
        // The bytes of a function pointer, into the field of its own type.
        memcpy(static_cast<char *>(api) + fields[i].offset, &function, sizeof function);
    }
    if (missing != NULL)
        *missing = lacking;
    return lacking == NULL;
}

// The whole list, for the programs that run Lua themselves (the preview,
// the tests).
bool BindLuaApi(HMODULE library, LuaApi *api, const char **missing);
#endif

#endif
