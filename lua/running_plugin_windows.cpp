// Finds the running plug-in for a copy of this DLL and hands over to it.
#include <windows.h>

#include "plugin_file.h"
#include "running_plugin.h"

// The linker's symbol at this module's own load address.
extern "C" IMAGE_DOS_HEADER __ImageBase;

bool OpenInRunningPlugin(lua_State *L, ModuleDoor door, LuaRuntime runtime, int *results)
{
    // By file name alone the loader answers with a module already loaded in
    // the process, whatever its folder; it never loads one.
    HMODULE plugin = GetModuleHandleA(kPluginFileName);
    if (plugin == NULL || plugin == reinterpret_cast<HMODULE>(&__ImageBase))
        return false;
    // Scripts keep the plug-in's functions however long the host keeps the
    // plug-in: one more reference holds it until the process ends.
    HMODULE held;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCSTR>(plugin), &held))
        return false;
    // void (*)() is the generic function pointer type the cast goes through.
    // A plug-in file without this export is of a version before the
    // hand-over: the copy then works on its own rather than guess.
    FARPROC opener = GetProcAddress(plugin, "OpenModuleForRuntime");
    if (opener == NULL)
        return false;
    *results = reinterpret_cast<ModuleOpener>(reinterpret_cast<void (*)()>(opener))(L, door, runtime);
    return true;
}
