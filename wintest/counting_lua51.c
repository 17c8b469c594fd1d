/* Lua 5.1 as the fixture builds it, but for lua_tointeger: the build renames
 * Lua's own to rivo_uncounted_tointeger, and the lua_tointeger exported here
 * counts the calls from outside the runtime (the module's) before it
 * converts. Lua's libraries call the renamed one and are not counted. */
#define LUA_BUILD_AS_DLL
#define LUA_CORE
#include "lua.h"

LUA_API lua_Integer rivo_uncounted_tointeger(lua_State *L, int idx);

static long calls;

LUA_API lua_Integer lua_tointeger(lua_State *L, int idx)
{
    calls++;
    return rivo_uncounted_tointeger(L, idx);
}

/* The calls counted since the last time this was asked. */
__declspec(dllexport) long rivo_tointeger_calls_since(void)
{
    long counted = calls;
    calls = 0;
    return counted;
}
