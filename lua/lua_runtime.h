// The Lua runtimes the module serves. On Linux that is the interpreter that
// loads the module, linked as usual. On Windows nothing is imported: the
// plug-in side loads and runs in a process without any Lua, and a host may
// carry its script engine's runtime under any file name, or more than one
// runtime at once. So each module entry binds the runtime that called it,
// into a slot of its own, and the functions it registers call back into
// that slot's runtime only.
#ifndef RIVO_LUA_LUA_RUNTIME_H
#define RIVO_LUA_LUA_RUNTIME_H

#include "lua_api.h"

// A runtime as this platform identifies it: on Windows the module that
// exports its API (an HMODULE); null for none.
typedef void *LuaRuntime;

#ifdef _WIN32
// Runtimes served at once in one process; a further one is refused with a
// Lua error of its own.
enum { kLuaRuntimeSlots = 4 };

// The runtime that called a module entry whose return address is given:
// the module holding that address where it exports Lua's API (a lua51.dll
// under any name, or a program with Lua built in), otherwise the lua51.dll
// that the loader finds by name. Null where there is neither.
LuaRuntime FindCallingRuntime(void *returnAddress);

// The slot of `runtime`, bound on its first use; -1 when every slot serves
// another runtime or the runtime lacks a function of the list.
int LuaRuntimeSlot(LuaRuntime runtime);

// Raises a Lua error with `message` through `runtime`'s own functions,
// for a runtime that has no slot; 0 where even that cannot be done.
int RaiseThroughRuntime(LuaRuntime runtime, lua_State *L, const char *message);
#else
enum { kLuaRuntimeSlots = 1 };

inline LuaRuntime FindCallingRuntime(void *) { return (LuaRuntime)1; }
inline int LuaRuntimeSlot(LuaRuntime) { return 0; }
inline int RaiseThroughRuntime(LuaRuntime, lua_State *, const char *) { return 0; }
#endif

// Slot k's functions. A slot's functions are called only after
// LuaRuntimeSlot returned k.
extern LuaApi luaRuntimes[kLuaRuntimeSlots];

#endif
