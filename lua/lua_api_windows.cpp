// Takes Lua's API from a runtime's exports, by the names of lua_api.h's list.
#include <stddef.h>
#include <string.h>

#include "lua_api.h"

// Where each function of the list goes: one loop binds them all.
struct LuaApiField {
    const char *name;
    size_t offset;
};

static const LuaApiField kLuaApiFields[] = {
#define LUA_API_FIELD_OF(name) {#name, offsetof(LuaApi, name)},
    LUA_API_FUNCTIONS(LUA_API_FIELD_OF)
#undef LUA_API_FIELD_OF
};

#define LUA_API_SAME_SIZE(name) \
    static_assert(sizeof(decltype(&::name)) == sizeof(FARPROC), "a function pointer as GetProcAddress gives it");
LUA_API_FUNCTIONS(LUA_API_SAME_SIZE)
#undef LUA_API_SAME_SIZE

bool BindLuaApi(HMODULE library, LuaApi *api, const char **missing)
{
    const char *lacking = library == NULL ? "(no library)" : NULL;
    for (const LuaApiField &field : kLuaApiFields) {
        if (lacking != NULL)
            break;
        FARPROC function = GetProcAddress(library, field.name);
        if (function == NULL)
            lacking = field.name;
        // The bytes of a function pointer, into the field of its own type.
        memcpy(reinterpret_cast<char *>(api) + field.offset, &function, sizeof function);
    }
    if (missing != NULL)
        *missing = lacking;
    return lacking == NULL;
}
