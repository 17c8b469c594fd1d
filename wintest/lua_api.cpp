/*
 * Looks up each Lua function the tests call in an already loaded library by its exported name and
 * stores it in a LuaApi, collecting the names the library lacks.
 */
#include "lua_api.h"

template <typename Function>
static void Bind(HMODULE library, const char *name, Function *function, std::string *missing)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
    if (*function == nullptr)
        *missing += missing->empty() ? name : std::string(" ") + name;
}

bool BindLuaApi(HMODULE library, LuaApi *lua, std::string *missing)
{
    // Cleared first, so the result reflects only this library's misses.
    missing->clear();
    lua->library = library;
    Bind(library, "luaL_newstate", &lua->newstate, missing);
    Bind(library, "luaL_openlibs", &lua->openlibs, missing);
    Bind(library, "luaL_loadstring", &lua->loadstring, missing);
    Bind(library, "luaL_loadfile", &lua->loadfile, missing);
    Bind(library, "lua_pushstring", &lua->pushstring, missing);
    Bind(library, "lua_pushnumber", &lua->pushnumber, missing);
    Bind(library, "lua_pushinteger", &lua->pushinteger, missing);
    Bind(library, "lua_pushvalue", &lua->pushvalue, missing);
    Bind(library, "lua_getfield", &lua->getfield, missing);
    Bind(library, "lua_pcall", &lua->pcall, missing);
    Bind(library, "lua_tonumber", &lua->tonumber, missing);
    Bind(library, "lua_tolstring", &lua->tolstring, missing);
    Bind(library, "lua_gettop", &lua->gettop, missing);
    Bind(library, "lua_settop", &lua->settop, missing);
    Bind(library, "lua_close", &lua->close, missing);
    // True only when all fifteen names were found.
    return missing->empty();
}
