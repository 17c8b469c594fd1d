// The Lua 5.1 face of the DLL: the module entry that publishes
// rivo.grapheditor and its one function, getvalue, and a second entry,
// rivo_grapheditor.jit, whose getvalue LuaJIT can compile. This is the only
// file that calls Lua, and it calls the runtime that loaded the module
// (called from a program that exports no Lua, the lua51.dll loaded in the
// process), through lua_runtime.h, never one it loads from disk.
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
// to an int32_t, and an index of that magnitude or more is no graph.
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

// Whether a number lies in (-2^31, 2^31); false for NaN.
static inline bool BelowInt32End(lua_Number number)
{
    return number > -kInt32End && number < kInt32End;
}

// The index as a whole number in (-2^31, 2^31), converted here, exactly, in
// SSE2 arithmetic: the runtime's own lua_tointeger may follow the x87
// precision of the calling thread (Lua 5.1 built for x86 adds 1.5 x 2^52
// and keeps the low bits, which at 24-bit precision are those of 0). False
// for any other number.
static inline bool WholeIndex(lua_Number number, int32_t *index)
{
    if (!BelowInt32End(number))
        return false;
    int32_t whole = (int32_t)number;
    *index = whole;
    return (lua_Number)whole == number;
}

// getvalue(index, t): graph index's value at t, on the scale 0..1. An index
// outside 0..63 gives t back. Arguments are never checked: a missing or
// non-numeric one reads as 0 through Lua's own conversions. One function per
// runtime place, each calling back into its own runtime.
template <int place>
static int getvalue(lua_State *L)
{
    const LuaModuleApi &lua = luaRuntimePlaces[place].lua;
    // lua_tonumber reads a missing or non-numeric index as 0, as
    // lua_tointeger does. A whole number is converted here; a fractional one
    // in the int range keeps the runtime's own integer conversion (Lua 5.1's
    // 32-bit runtime rounds, LuaJIT and the 64-bit builds truncate). NaN and
    // magnitudes of 2^31 or more are no graph on every runtime: the
    // runtime's conversion would narrow them its own way (Lua 5.1's 32-bit
    // one keeps the low 32 bits, so that 2^32 + 5 would read graph 5).
    lua_Number number = lua.lua_tonumber(L, 1);
    int32_t whole;
    lua_Integer index = -1;
    if (WholeIndex(number, &whole))
        index = whole;
    else if (BelowInt32End(number))
        index = lua.lua_tointeger(L, 1);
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
static_assert(sizeof kGetvalues / sizeof kGetvalues[0] == kLuaRuntimePlaces, "a getvalue for every runtime place");

// The registry key under which a state keeps its rivo_grapheditor.jit
// table: an address of this module, which no other module's key can be.
static char jitModuleKey;

// Pushes the place's getvalue for this state: one closure per state and
// place, kept in the registry under the address of the place's C function
// in kGetvalues, so that both modules give the very same function value.
static void PushGetvalue(const LuaModuleApi &lua, lua_State *L, int place)
{
    void *key = const_cast<lua_CFunction *>(&kGetvalues[place]);
    lua.lua_pushlightuserdata(L, key);
    lua.lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua.lua_type(L, -1) == LUA_TFUNCTION)
        return;
    lua.lua_settop(L, -2);
    lua.lua_pushcclosure(L, kGetvalues[place], 0);
    lua.lua_pushlightuserdata(L, key);
    lua.lua_pushvalue(L, -2);
    lua.lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the field `name` of the table at `holder`; where that is no table,
// a new table is stored there first and pushed instead.
static void PushTableField(const LuaModuleApi &lua, lua_State *L, int holder, const char *name)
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
// __index/__newindex see the module go through them. The state's getvalue
// is stored unless it is there already: loading again on every frame makes
// no new function.
static int OpenFirstModule(lua_State *L, int place)
{
    const LuaModuleApi &lua = luaRuntimePlaces[place].lua;
    PushTableField(lua, L, LUA_GLOBALSINDEX, "rivo");
    PushTableField(lua, L, lua.lua_gettop(L), "grapheditor");

    lua.lua_pushstring(L, "getvalue");
    lua.lua_rawget(L, -2);
    // The registry's closure is the only one of this place's function a
    // state is given, so a getvalue that is this function is that closure.
    bool registered = lua.lua_tocfunction(L, -1) == kGetvalues[place];
    lua.lua_settop(L, -2);
    if (!registered) {
        PushGetvalue(lua, L, place);
        lua.lua_setfield(L, -2, "getvalue");
    }
    return 1;  // grapheditor, with rivo left below it
}

// Pushes LuaJIT's ffi library as require "ffi" gives it, without reading a
// global: package.loaded.ffi (the registry's _LOADED) where it is there,
// else the value of the loader that LuaJIT's luaL_openlibs leaves in
// package.preload (the registry's _PRELOAD), called protected and stored in
// package.loaded as require stores it. True, with it pushed, when that is
// a table; false, with nothing pushed, otherwise (Lua 5.1 has no _PRELOAD,
// a LuaJIT built without its FFI no loader).
static bool PushFfi(const LuaModuleApi &lua, lua_State *L)
{
    const int top = lua.lua_gettop(L), loaded = top + 1;
    lua.lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua.lua_type(L, loaded) != LUA_TTABLE) {
        lua.lua_settop(L, top);
        return false;
    }
    lua.lua_getfield(L, loaded, "ffi");
    if (lua.lua_type(L, -1) == LUA_TNIL) {
        lua.lua_settop(L, loaded);
        lua.lua_getfield(L, LUA_REGISTRYINDEX, "_PRELOAD");
        if (lua.lua_type(L, -1) == LUA_TTABLE) {
            lua.lua_getfield(L, -1, "ffi");
            if (lua.lua_type(L, -1) == LUA_TFUNCTION) {
                lua.lua_pushstring(L, "ffi");
                if (lua.lua_pcall(L, 1, 1, 0) == 0 && lua.lua_type(L, -1) != LUA_TNIL)
                    lua.lua_setfield(L, loaded, "ffi");
            }
        }
        lua.lua_settop(L, loaded);
        lua.lua_getfield(L, loaded, "ffi");
    }
    bool found = lua.lua_type(L, -1) == LUA_TTABLE;
    lua.lua_replace(L, loaded);
    lua.lua_settop(L, found ? loaded : top);
    return found;
}

// Stores getvalue for rivo_grapheditor.jit in the table at `module`: under
// LuaJIT with its FFI, the function that rivo_grapheditor_jit.lua makes,
// reading the value tables itself; anywhere else, or when any step of that
// fails, the state's C getvalue, the first module's. Raises no error of its
// own. The one global read is LuaJIT's type, raw, for the chunk; where it
// is no function the C getvalue is stored.
static void SetJitGetvalue(const LuaModuleApi &lua, lua_State *L, int place, int module)
{
    const int top = lua.lua_gettop(L), cGetvalue = top + 1, ffi = top + 2, type = top + 3;
    PushGetvalue(lua, L, place);
    if (PushFfi(lua, L)) {
        lua.lua_pushstring(L, "type");
        lua.lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua.lua_type(L, type) == LUA_TFUNCTION &&
            lua.luaL_loadbuffer(L, kJitModuleSource, sizeof kJitModuleSource - 1, "=rivo_grapheditor.jit") == 0) {
            lua.lua_pushvalue(L, cGetvalue);
            lua.lua_pushlightuserdata(L, &graphValueTables);
            lua.lua_pushlightuserdata(L, valueScale);
            lua.lua_pushstring(L, GRAPH_VALUE_TABLES_FIELDS_TEXT);
            lua.lua_pushlightuserdata(L, &graphChanges);
            lua.lua_pushstring(L, GRAPH_CHANGES_FIELDS_TEXT);
            lua.lua_pushnumber(L, kGraphCount);
            lua.lua_pushnumber(L, kGraphWidth);
            lua.lua_pushvalue(L, ffi);
            lua.lua_pushvalue(L, type);
            if (lua.lua_pcall(L, 10, 1, 0) == 0 && lua.lua_type(L, -1) == LUA_TFUNCTION)
                lua.lua_replace(L, cGetvalue);
        }
    }
    lua.lua_settop(L, cGetvalue);
    lua.lua_setfield(L, module, "getvalue");
}

// rivo_grapheditor.jit: a table holding getvalue, whose results equal
// rivo.grapheditor.getvalue's for every argument. No global is written, and
// none is read but LuaJIT's type (SetJitGetvalue), so either module may be
// loaded first. Made once per state and kept in its registry: loading
// again, on every frame say, returns the same table and builds no new FFI
// types.
static int OpenJitModule(lua_State *L, int place)
{
    const LuaModuleApi &lua = luaRuntimePlaces[place].lua;
    lua.lua_pushlightuserdata(L, &jitModuleKey);
    lua.lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua.lua_type(L, -1) == LUA_TTABLE)
        return 1;
    lua.lua_settop(L, -2);
    lua.lua_createtable(L, 0, 1);
    SetJitGetvalue(lua, L, place, lua.lua_gettop(L));
    lua.lua_pushlightuserdata(L, &jitModuleKey);
    lua.lua_pushvalue(L, -2);
    lua.lua_rawset(L, LUA_REGISTRYINDEX);
    return 1;
}

// Opens an entry of the module for the runtime of `place`.
static int OpenModule(lua_State *L, ModuleEntry entry, int place)
{
    FillValueScale();
    return entry == kJitEntry ? OpenJitModule(L, place) : OpenFirstModule(L, place);
}

// A runtime beyond the module's places gets a Lua error through its own
// functions.
static int RefuseRuntime(lua_State *L, LuaRuntime runtime)
{
    return RaiseThroughRuntime(runtime, L,
                               "rivo_grapheditor: this Lua runtime cannot be served: other Lua runtimes "
                               "in this process already use every one of the module's places for them");
}

// An entry called by a runtime: the runtime that called, found from the
// address the entry returns to. A copy of this file hands over to the
// running plug-in, which then reads the curves the user draws. Where no
// runtime was found at all there is nothing to register with and nothing to
// raise an error through: no value, and the script meets its own error on
// the missing table.
static int EnterModule(lua_State *L, ModuleEntry entry, void *returnAddress)
{
    LuaRuntime runtime;
    int place = FindCallingRuntime(returnAddress, &runtime);
    if (runtime == NULL)
        return 0;
    int results;
    if (OpenInRunningPlugin(L, entry, runtime, &results))
        return results;
    return place >= 0 ? OpenModule(L, entry, place) : RefuseRuntime(L, runtime);
}

// require "rivo_grapheditor"
RIVO_LUA_EXPORT int luaopen_rivo_grapheditor(lua_State *L)
{
    return EnterModule(L, kFirstEntry, __builtin_return_address(0));
}

// require "rivo_grapheditor.jit"
RIVO_LUA_EXPORT int luaopen_rivo_grapheditor_jit(lua_State *L)
{
    return EnterModule(L, kJitEntry, __builtin_return_address(0));
}

#if defined(_WIN32)
// A copy's hand-over (running_plugin.h): the entry the copy was asked for,
// for the runtime that asked.
RIVO_LUA_EXPORT int OpenModuleForRuntime(lua_State *L, int entry, LuaRuntime runtime)
{
    if (runtime == NULL)
        return 0;
    int place = LuaRuntimePlaceOf(runtime);
    return place >= 0 ? OpenModule(L, entry == kJitEntry ? kJitEntry : kFirstEntry, place) : RefuseRuntime(L, runtime);
}
#endif
