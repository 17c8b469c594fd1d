// Finds the running plug-in for a copy of this DLL and hands over to it.
#include <windows.h>

#include "plugin_file.h"
#include "running_plugin.h"

// The linker's symbol at this module's own load address.
extern "C" IMAGE_DOS_HEADER __ImageBase;

// What an earlier entry found, kept where the answer cannot change: the
// plug-in's hand-over, once found (the plug-in is then held until the
// process ends), or that the file by that name is this module itself (the
// loader answers a name with the module loaded first under it, and this one
// stays loaded while its code runs). "No plug-in" is never kept: the host
// may load its plug-in after a script loaded the copy.
static ModuleOpener pluginOpener;
static uint32_t thisModuleIsThePlugin;

static ModuleOpener FindPluginOpener()
{
    // By file name alone the loader answers with a module already loaded in
    // the process, whatever its folder; it never loads one.
    HMODULE plugin = GetModuleHandleA(kPluginFileName);
    if (plugin == NULL)
        return NULL;
    if (plugin == reinterpret_cast<HMODULE>(&__ImageBase)) {
        __atomic_store_n(&thisModuleIsThePlugin, 1, __ATOMIC_RELAXED);
        return NULL;
    }
    // Scripts keep the plug-in's functions however long the host keeps the
    // plug-in: one more reference holds it until the process ends.
    HMODULE held;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCSTR>(plugin), &held))
        return NULL;
    // void (*)() is the generic function pointer type the cast goes through.
    // A plug-in file without this export is of a version before the
    // hand-over: the copy then works on its own rather than guess.
    FARPROC opener = GetProcAddress(plugin, "OpenModuleForRuntime");
    if (opener == NULL)
        return NULL;
    ModuleOpener found = reinterpret_cast<ModuleOpener>(reinterpret_cast<void (*)()>(opener));
    __atomic_store_n(&pluginOpener, found, __ATOMIC_RELEASE);
    return found;
}

bool OpenInRunningPlugin(lua_State *L, ModuleEntry entry, LuaRuntime runtime, int *results)
{
    if (__atomic_load_n(&thisModuleIsThePlugin, __ATOMIC_RELAXED))
        return false;
    ModuleOpener opener = __atomic_load_n(&pluginOpener, __ATOMIC_ACQUIRE);
    if (opener == NULL && (opener = FindPluginOpener()) == NULL)
        return false;
    *results = opener(L, entry, runtime);
    return true;
}
