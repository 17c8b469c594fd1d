// A file named lua51.dll that no module may load: it exports no Lua, and
// when loaded its DllMain says so in the process's environment, as any code
// planted under that name could do anything else.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        SetEnvironmentVariableA("RIVO_PLANTED_LUA51_RAN", "1");
    return TRUE;
}
