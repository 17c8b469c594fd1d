// The plug-in the host is running, as seen from a module entry.
//
// The DLL is both the host's plug-in and a Lua module, and its graphs live in
// the DLL. A copy of the file loaded as a module under another name (a
// rivo_grapheditor.dll beside the scripts, say) is a second DLL with graphs
// of its own that no editor ever changes. So each module entry first asks for
// the running plug-in and, where there is one, hands over to it, with the
// runtime that called: the script then gets the plug-in's table and reads
// the curves the user draws.
#ifndef RIVO_LUA_RUNNING_PLUGIN_H
#define RIVO_LUA_RUNNING_PLUGIN_H

#include "lua_runtime.h"

// The two module entries, as the hand-over names them.
enum ModuleEntry {
    kFirstEntry = 0,  // luaopen_rivo_grapheditor
    kJitEntry = 1     // luaopen_rivo_grapheditor_jit
};

// What the plug-in exports for a copy's hand-over: opens `entry` for the
// runtime the copy's entry was called from.
typedef int (*ModuleOpener)(lua_State *L, int entry, LuaRuntime runtime);

#ifdef _WIN32
// Opens that entry in the plug-in file rivo_grapheditor.auf loaded in this
// process, when that file is another module than this one; its entry's
// result is stored in *results. False (and nothing done) when this module is
// the plug-in itself, when no plug-in file is loaded, or when that file
// lacks the hand-over (a version before it). The plug-in file then
// stays loaded for as long as the process runs, since scripts keep its
// functions.
bool OpenInRunningPlugin(lua_State *L, ModuleEntry entry, LuaRuntime runtime, int *results);
#else
// On Linux there is no host: the module always works on its own.
inline bool OpenInRunningPlugin(lua_State *, ModuleEntry, LuaRuntime, int *) { return false; }
#endif

#endif
