// On Linux the module is linked against Lua as usual: the interpreter that
// loads it provides the functions, and that is the one runtime it serves.
#include "lua_runtime.h"

LuaRuntimePlace luaRuntimePlaces[kLuaRuntimePlaces] = {{{
#define LUA_API_LINKED(name) &::name,
    LUA_MODULE_API_FUNCTIONS(LUA_API_LINKED)
#undef LUA_API_LINKED
}}};
