// The Lua 5.1 face of the DLL: the module entry that publishes
// rivo.grapheditor and its one function, getvalue, and a second entry,
// rivo_grapheditor.jit, whose getvalue LuaJIT can compile. This is the only
// file that calls Lua, and it calls the runtime that loaded the module,
// through lua_runtime.h, never a Lua it merely finds.
#include <stdint.h>
#include <stddef.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graph.h"
#include "lua_runtime.h"
#include "rivo_grapheditor_jit_source.h"
#include "running_plugin.h"
#include "value_tables.h"

#if defined(_WIN32)
#define RIVO_LUA_EXPORT extern "C" __declspec(dllexport)
#else
#define RIVO_LUA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// 2^31, one past the largest int32_t: numbers in (-2^31 - 1, 2^31) truncate
// to an int32_t.
static const lua_Number kInt32End = 2147483648.0;

// The position on the x scale for t in 0..1: t * 511 truncated toward zero.
// NaN reads as 0, and anything beyond 32 bits saturates, so +inf lands past
// the last point and -inf before the first.
static int32_t PositionOf(lua_Number t)
{
    lua_Number position = t * kMaxX;
    if (position >= kInt32End)
        return INT32_MAX;
    if (position > -kInt32End - 1)
        return (int32_t)position;
    if (position <= -kInt32End - 1)
        return INT32_MIN;
    return 0;  // NaN: every comparison above was false
}

// The column t * 511 truncates to, when that is one of 0..511; any other
// number (also NaN, negative beyond -1, or past 511) otherwise. On SSE2 the
// processor's own truncation gives an out-of-range marker for NaN and for
// numbers past the integer's range, so one unsigned compare tells them all.
static inline size_t ColumnOf(lua_Number t)
{
    lua_Number position = t * kMaxX;
#if defined(__SSE2__) && defined(__x86_64__)
    return (size_t)_mm_cvttsd_si64(_mm_set_sd(position));
#elif defined(__SSE2__)
    return (size_t)(uint32_t)_mm_cvttsd_si32(_mm_set_sd(position));
#else
    return position > -1 && position < kGraphWidth ? (size_t)(ptrdiff_t)position : (size_t)kGraphWidth;
#endif
}

// value / 255.0 for every value a graph can give (0..255): a load instead of
// a division on every call. The module entry fills it before any getvalue
// can run; as a constant it would add 2 KB to the file.
static lua_Number valueScale[kMaxValue + 1];
static uint32_t valueScaleFilled;

static void FillValueScale()
{
    if (__atomic_load_n(&valueScaleFilled, __ATOMIC_ACQUIRE))
        return;
    for (int32_t value = 0; value <= kMaxValue; value++)
        valueScale[value] = value / (lua_Number)kMaxValue;
    __atomic_store_n(&valueScaleFilled, 1, __ATOMIC_RELEASE);
}

// The index as a whole number in the int range, converted here, exactly,
// in SSE2 arithmetic: the runtime's own lua_tointeger may follow the x87
// precision of the calling thread (Lua 5.1 built for x86 adds 1.5 x 2^52
// and keeps the low bits, which at 24-bit precision are those of 0). False
// for any other number, which goes to lua_tointeger as before.
static inline bool WholeIndex(lua_Number number, int32_t *index)
{
    if (!(number > -kInt32End - 1 && number < kInt32End))
        return false;  // beyond the int range, or NaN
    int32_t whole = (int32_t)number;
    *index = whole;
    return (lua_Number)whole == number;
}

// getvalue(index, t): graph index's value at t, on the scale 0..1. An index
// outside 0..63 gives t back. Arguments are never checked: a missing or
// non-numeric one reads as 0 through Lua's own conversions. One function per
// runtime slot, each calling back into its own runtime.
template <int slot>
static int getvalue(lua_State *L)
{
    const LuaApi &lua = luaRuntimes[slot];
    // lua_tonumber reads a missing or non-numeric index as 0, as
    // lua_tointeger does. A number that is not a whole one in the int range
    // keeps the runtime's own integer conversion, compared in the full width
    // of lua_Integer: where that is 64 bits (the x86_64 builds) 2^32 + 5 is
    // no graph; in the i686 file it is 32 bits and the runtime has narrowed
    // the number its own way (Lua 5.1 keeps the low 32 bits of the rounded
    // number: graph 5).
    int32_t whole;
    lua_Integer index = WholeIndex(lua.lua_tonumber(L, 1), &whole) ? whole : lua.lua_tointeger(L, 1);
    lua_Number t = lua.lua_tonumber(L, 2);
    lua_Number result = t;
    if (index >= 0 && index < kGraphCount) {
        // Where t * 511 lies in (-1, 512) it truncates to a column: the short
        // path. NaN fails the first test; the rest goes through PositionOf.
        size_t column = ColumnOf(t);
        if (__builtin_expect(column < (size_t)kGraphWidth, 1))
            result = valueScale[ReadGraphColumn((size_t)index, column)];
        else
            result = valueScale[ReadGraphValue((size_t)index, PositionOf(t))];
    }
    lua.lua_pushnumber(L, result);
    return 1;
}

#if defined(_WIN32)
static const lua_CFunction kGetvalues[] = {getvalue<0>, getvalue<1>, getvalue<2>, getvalue<3>};
#else
static const lua_CFunction kGetvalues[] = {getvalue<0>};
#endif
static_assert(sizeof kGetvalues / sizeof kGetvalues[0] == kLuaRuntimeSlots, "a getvalue for every runtime slot");

// The registry key under which a state keeps its rivo_grapheditor.jit
// table: an address of this module, which no other module's key can be.
static char jitModuleKey;

// Pushes the field `name` of the table at `holder`; where that is no table,
// a new table is stored there first and pushed instead.
static void PushTableField(const LuaApi &lua, lua_State *L, int holder, const char *name)
{
    lua.lua_getfield(L, holder, name);
    if (lua.lua_type(L, -1) != LUA_TTABLE) {
        lua.lua_settop(L, -2);
        lua.lua_createtable(L, 0, 0);
        lua.lua_pushvalue(L, -1);
        lua.lua_setfield(L, holder, name);
    }
}

// rivo.grapheditor: reuses the global table rivo and its field grapheditor,
// creating either where it is not a table, and returns grapheditor. Every
// access is an ordinary one, so scripts that guard their tables with
// __index/__newindex see the module go through them. A getvalue already
// there as this slot's function is kept: loading again on every frame makes
// no new function.
static int OpenFirstModule(lua_State *L, int slot)
{
    const LuaApi &lua = luaRuntimes[slot];
    PushTableField(lua, L, LUA_GLOBALSINDEX, "rivo");
    PushTableField(lua, L, lua.lua_gettop(L), "grapheditor");

    lua.lua_pushstring(L, "getvalue");
    lua.lua_rawget(L, -2);
    bool registered = lua.lua_tocfunction(L, -1) == kGetvalues[slot];
    lua.lua_settop(L, -2);
    if (!registered) {
        lua.lua_pushcclosure(L, kGetvalues[slot], 0);
        lua.lua_setfield(L, -2, "getvalue");
    }
    return 1;  // grapheditor, with rivo left below it
}

// getvalue for rivo_grapheditor.jit: under LuaJIT with its FFI, the function
// that rivo_grapheditor_jit.lua makes, reading the value tables itself;
// anywhere else, or when any step of that fails, the C getvalue. Leaves one
// function on the stack and raises no error of its own. A runtime without
// LuaJIT's global jit table runs nothing: no search for an ffi module.
static void PushJitGetvalue(lua_State *L, int slot)
{
    const LuaApi &lua = luaRuntimes[slot];
    int top = lua.lua_gettop(L);
    lua.lua_pushstring(L, "jit");
    lua.lua_rawget(L, LUA_GLOBALSINDEX);
    bool luajit = lua.lua_type(L, -1) == LUA_TTABLE;
    lua.lua_settop(L, top);
    if (luajit &&
        lua.luaL_loadbuffer(L, kJitModuleSource, sizeof kJitModuleSource - 1, "=rivo_grapheditor.jit") == 0) {
        lua.lua_pushcclosure(L, kGetvalues[slot], 0);
        lua.lua_pushlightuserdata(L, &graphValueTables);
        lua.lua_pushlightuserdata(L, valueScale);
        lua.lua_pushstring(L, GRAPH_VALUE_TABLES_FIELDS_TEXT);
        lua.lua_pushlightuserdata(L, &graphChanges);
        lua.lua_pushstring(L, GRAPH_CHANGES_FIELDS_TEXT);
        lua.lua_pushnumber(L, kGraphCount);
        lua.lua_pushnumber(L, kGraphWidth);
        lua.lua_pushnumber(L, kInt32End);  // beyond it lua_tointeger's width matters
        if (lua.lua_pcall(L, 9, 1, 0) == 0 && lua.lua_type(L, -1) == LUA_TFUNCTION)
            return;
    }
    lua.lua_settop(L, top);
    lua.lua_pushcclosure(L, kGetvalues[slot], 0);
}

// rivo_grapheditor.jit: a table holding getvalue, whose results equal
// rivo.grapheditor.getvalue's for every argument. No global is written and
// only jit is read, raw, so either module may be loaded first. Made once per state and
// kept in its registry: loading again, on every frame say, returns the same
// table and builds no new FFI types.
static int OpenJitModule(lua_State *L, int slot)
{
    const LuaApi &lua = luaRuntimes[slot];
    lua.lua_pushlightuserdata(L, &jitModuleKey);
    lua.lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua.lua_type(L, -1) == LUA_TTABLE)
        return 1;
    lua.lua_settop(L, -2);
    lua.lua_createtable(L, 0, 1);
    PushJitGetvalue(L, slot);
    lua.lua_setfield(L, -2, "getvalue");
    lua.lua_pushlightuserdata(L, &jitModuleKey);
    lua.lua_pushvalue(L, -2);
    lua.lua_rawset(L, LUA_REGISTRYINDEX);
    return 1;
}

// Opens a door of the module for the runtime that asked. A runtime beyond
// the module's places gets a Lua error through its own functions. Where no
// runtime was found at all there is nothing to register with and nothing
// to raise an error through: no value, and the script meets its own error
// on the missing table.
static int OpenModule(lua_State *L, ModuleDoor door, LuaRuntime runtime)
{
    int slot = LuaRuntimeSlot(runtime);
    if (slot < 0)
        return RaiseThroughRuntime(runtime, L,
                                   "rivo_grapheditor: this Lua runtime cannot be served: other Lua runtimes "
                                   "in this process already use every one of the module's places for them");
    FillValueScale();
    return door == kJitDoor ? OpenJitModule(L, slot) : OpenFirstModule(L, slot);
}

// An entry called by a runtime: binds that runtime, from the address the
// entry returns to. A copy of this file hands over to the running
// plug-in, which then reads the curves the user draws.
static int EnterModule(lua_State *L, ModuleDoor door, void *returnAddress)
{
    LuaRuntime runtime = FindCallingRuntime(returnAddress);
    int results;
    if (OpenInRunningPlugin(L, door, runtime, &results))
        return results;
    return OpenModule(L, door, runtime);
}

// require "rivo_grapheditor"
RIVO_LUA_EXPORT int luaopen_rivo_grapheditor(lua_State *L)
{
    return EnterModule(L, kFirstDoor, __builtin_return_address(0));
}

// require "rivo_grapheditor.jit"
RIVO_LUA_EXPORT int luaopen_rivo_grapheditor_jit(lua_State *L)
{
    return EnterModule(L, kJitDoor, __builtin_return_address(0));
}

#if defined(_WIN32)
// A copy's hand-over (running_plugin.h): the door its entry was asked for,
// for the runtime that asked.
RIVO_LUA_EXPORT int OpenModuleForRuntime(lua_State *L, int door, LuaRuntime runtime)
{
    return OpenModule(L, door == kJitDoor ? kJitDoor : kFirstDoor, runtime);
}
#endif
