// Takes Lua's whole API from a runtime's exports, by the names of lua_api.h's
// list, for the programs that run Lua themselves.
#include "lua_api.h"

static const LuaApiField kLuaApiFields[] = {
#define LUA_API_FIELD_OF_API(name) LUA_API_FIELD_OF(LuaApi, name)
    LUA_API_FUNCTIONS(LUA_API_FIELD_OF_API)
#undef LUA_API_FIELD_OF_API
};

#define LUA_API_SAME_SIZE(name) \
    static_assert(sizeof(decltype(&::name)) == sizeof(FARPROC), "a function pointer as GetProcAddress gives it");
LUA_API_FUNCTIONS(LUA_API_SAME_SIZE)
#undef LUA_API_SAME_SIZE

bool BindLuaApi(HMODULE library, LuaApi *api, const char **missing)
{
    return BindLuaFunctions(library, kLuaApiFields, sizeof kLuaApiFields / sizeof kLuaApiFields[0], api, missing);
}
