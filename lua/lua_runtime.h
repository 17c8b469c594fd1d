// The Lua runtimes the module serves. On Linux that is the interpreter that
// loads the module, linked as usual. On Windows nothing is imported: the
// plug-in side loads and runs in a process without any Lua, and a host may
// carry its script engine's runtime under any file name, or more than one
// runtime at once. So each runtime that calls a module entry gets a place
// of its own, bound once when claimed, and the functions the module
// registers for a place call back into that place's runtime only.
#ifndef RIVO_LUA_LUA_RUNTIME_H
#define RIVO_LUA_LUA_RUNTIME_H

#include <stdint.h>

#include "lua_api.h"

// A runtime as this platform identifies it: on Windows the module that
// exports its API (an HMODULE); null for none.
typedef void *LuaRuntime;

#ifdef _WIN32
// Runtimes served at once in one process; a further one is refused with a
// Lua error of its own.
enum { kLuaRuntimePlaces = 4 };
#else
enum { kLuaRuntimePlaces = 1 };
#endif

// One runtime's place: its functions, and on Windows which runtime it is.
struct LuaRuntimePlace {
    LuaModuleApi lua;  // written once, before the place is ready
#ifdef _WIN32
    LuaRuntime runtime;  // claimed once (null: free), kept until the process ends
    uintptr_t codeStart, codeEnd;  // the runtime's image: a return address in it is a call from it
    uint32_t ready;                // the fields above are written
#endif
};
extern LuaRuntimePlace luaRuntimePlaces[kLuaRuntimePlaces];

#ifdef _WIN32
// The place of the runtime that called a module entry whose return address
// is given, claimed and bound at its first call: the module holding that
// address where it exports the module's functions (a lua51.dll under any
// name, or a program with Lua built in), otherwise a lua51.dll already
// loaded in the process that exports them; never one loaded from disk. The
// runtime is stored in *runtime (null where there is none); -1 where there
// is none or every place serves another runtime. A runtime served already
// costs no system call and no binding.
int FindCallingRuntime(void *returnAddress, LuaRuntime *runtime);

// The place of `runtime`, claimed and bound at its first use; -1 when every
// place serves another runtime or the runtime lacks a function the module
// calls.
int LuaRuntimePlaceOf(LuaRuntime runtime);

// Raises a Lua error with `message` through `runtime`'s own functions,
// for a runtime that has no place; 0 where even that cannot be done.
int RaiseThroughRuntime(LuaRuntime runtime, lua_State *L, const char *message);
#else
inline int FindCallingRuntime(void *, LuaRuntime *runtime)
{
    *runtime = (LuaRuntime)1;
    return 0;
}
inline int LuaRuntimePlaceOf(LuaRuntime) { return 0; }
inline int RaiseThroughRuntime(LuaRuntime, lua_State *, const char *) { return 0; }
#endif

#endif
