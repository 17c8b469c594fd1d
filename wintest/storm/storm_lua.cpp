/*
 * Loads a Lua 5.1 runtime from the fixture DLL and runs the reader script once: the chunk gets the
 * plug-in's path and every t of kExtras as its arguments, loads the plug-in as a module and leaves
 * the global function storm_read behind. ReadThroughLua then calls storm_read once per graph. Both
 * functions share the lua table and luaState, so StartLua must have succeeded before any read.
 */
#include "storm_lua.h"

#include <windows.h>

#include "lua_state_windows.h"
#include "storm_options.h"

namespace storm {

namespace {

// Filled by OpenLuaState with the runtime's entry points; luaState is the one state every later
// read reuses.
LuaApi lua;
lua_State *luaState;

// Every column of a graph and the t of kExtras (given after the plug-in's path),
// as one string of values 0..255, and how many results were no exact
// value / 255 (or a wrong t back for an index outside the set).
const char kReader[] =
    "local path = ...\n"
    "local extras = {select(2, ...)}\n"
    "local open = assert(package.loadlib(path, 'luaopen_rivo_grapheditor'))\n"
    "open()\n"
    "local gv = rivo.grapheditor.getvalue\n"
    "local floor, char, unpack = math.floor, string.char, unpack\n"
    "local out = {}\n"
    "function storm_read(g)\n"
    "  local bad = 0\n"
    "  for x = 0, 511 do\n"
    "    local r = gv(g, (x + 0.5) / 511)\n"
    "    local n = floor(r * 255 + 0.5)\n"
    "    if n < 0 or n > 255 or r ~= n / 255 then bad = bad + 1; n = 0 end\n"
    "    out[x + 1] = n\n"
    "  end\n"
    "  for i = 1, #extras do\n"
    "    local r = gv(g, extras[i])\n"
    "    local n = floor(r * 255 + 0.5)\n"
    "    if n < 0 or n > 255 or r ~= n / 255 then bad = bad + 1; n = 0 end\n"
    "    out[512 + i] = n\n"
    "  end\n"
    "  if gv(64, 0.3) ~= 0.3 or gv(-1, 0.7) ~= 0.7 then bad = bad + 1000 end\n"
    "  return char(unpack(out)), bad\n"
    "end\n";

}  // namespace

bool StartLua(std::string *error)
{
    // The program's folder with its trailing separator, then up one level: with no separator,
    // find_last_of gives npos, npos + 1 wraps to 0, and the path is relative.
    std::string path = programPath.substr(0, programPath.find_last_of("\\/") + 1) + "..\\fixtures\\lua51.dll";
    LuaStateError failure;
    luaState = OpenLuaState(Wide(path).c_str(), &lua, &failure);
    if (luaState == NULL) {
        *error = failure.text;
        return false;
    }
    if (lua.luaL_loadstring(luaState, kReader) != 0) {
        *error = lua.lua_tolstring(luaState, -1, NULL);
        return false;
    }
    // The chunk's arguments in the order the script expects: the path first, which select(2, ...)
    // skips, then each extra t, 1 + kExtraCount in all.
    lua.lua_pushstring(luaState, PluginPathNarrow().c_str());
    for (int i = 0; i < kExtraCount; i++)
        lua.lua_pushnumber(luaState, kExtras[i].t);
    // No results are wanted: the chunk's effect is the global storm_read it defines.
    if (lua.lua_pcall(luaState, 1 + kExtraCount, 0, 0) != 0) {
        *error = lua.lua_tolstring(luaState, -1, NULL);
        return false;
    }
    return true;
}

bool ReadThroughLua(int32_t g, std::string *values, int *bad)
{
    // pcall takes one argument and expects two results: the byte string ends at index -2, the bad
    // count at -1.
    lua.lua_getfield(luaState, LUA_GLOBALSINDEX, "storm_read");
    lua.lua_pushinteger(luaState, g);
    if (lua.lua_pcall(luaState, 1, 2, 0) != 0) {
        *values = lua.lua_tolstring(luaState, -1, NULL);
        // Emptying the stack on both paths means every call starts from an empty stack.
        lua.lua_settop(luaState, 0);
        return false;
    }
    size_t length = 0;
    const char *text = lua.lua_tolstring(luaState, -2, &length);
    // The length is kept because a value of 0 is a zero byte, which a plain C string would cut
    // off.
    values->assign(text != NULL ? text : "", text != NULL ? length : 0);
    *bad = (int)lua.lua_tonumber(luaState, -1);
    lua.lua_settop(luaState, 0);
    return true;
}

}  // namespace storm
