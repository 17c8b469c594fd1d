// Finds the running plug-in's module entries for a copy of this DLL.
#include <windows.h>

#include "plugin_file.h"
#include "running_plugin.h"

// The linker's symbol at this module's own load address.
extern "C" IMAGE_DOS_HEADER __ImageBase;

lua_CFunction RunningPluginEntry(const char *entryName)
{
    // By file name alone the loader answers with a module already loaded in
    // the process, whatever its folder; it never loads one.
    HMODULE plugin = GetModuleHandleA(kPluginFileName);
    if (plugin == NULL || plugin == reinterpret_cast<HMODULE>(&__ImageBase))
        return NULL;
    FARPROC entry = GetProcAddress(plugin, entryName);
    if (entry == NULL)
        return NULL;
    // Scripts keep the plug-in's functions however long the host keeps the
    // plug-in: one more reference holds it until the process ends.
    HMODULE held;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCSTR>(entry), &held))
        return NULL;
    // void (*)() is the generic function pointer type the cast goes through.
    return reinterpret_cast<lua_CFunction>(reinterpret_cast<void (*)()>(entry));
}
