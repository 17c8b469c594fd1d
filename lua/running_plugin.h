// The plug-in the host is running, as seen from a module entry.
//
// The DLL is both the host's plug-in and a Lua module, and its graphs live in
// the DLL. A copy of the file loaded as a module under another name (a
// rivo_grapheditor.dll beside the scripts, say) is a second DLL with graphs
// of its own that no editor ever changes. So each module entry first asks for
// the running plug-in's entry of its own name and, where there is one, hands
// over to it: the script then gets the plug-in's table and reads the curves
// the user draws.
#ifndef RIVO_LUA_RUNNING_PLUGIN_H
#define RIVO_LUA_RUNNING_PLUGIN_H

extern "C" {
#include <lua.h>
}

#ifdef _WIN32
// The export `entryName` of the plug-in file rivo_grapheditor.auf loaded in
// this process, when that file is another module than this one and has the
// export; NULL when this module is the plug-in itself, when no plug-in file
// is loaded, or when it lacks the entry. The plug-in file then stays loaded
// for as long as the process runs, since scripts keep its functions.
lua_CFunction RunningPluginEntry(const char *entryName);
#else
// On Linux there is no host: the module always works on its own.
inline lua_CFunction RunningPluginEntry(const char *) { return NULL; }
#endif

#endif
