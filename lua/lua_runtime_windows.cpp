// Binds the Lua runtime that calls a module entry. Nothing is imported at
// load time, so the plug-in side runs where no Lua is; a runtime is bound at
// the first entry it calls, kept until the process ends, and looked up by
// the module it lives in, whatever that module's file name.
#include <windows.h>

#include "lua_runtime.h"

LuaApi luaRuntimes[kLuaRuntimeSlots];

// The module whose functions a slot holds (null: free), claimed once; ready
// once the slot's functions are written.
static LuaRuntime slotRuntimes[kLuaRuntimeSlots];
static LONG slotsReady[kLuaRuntimeSlots];

static int SlotServing(LuaRuntime runtime)
{
    for (int slot = 0; slot < kLuaRuntimeSlots; slot++)
        if (__atomic_load_n(&slotRuntimes[slot], __ATOMIC_ACQUIRE) == runtime)
            return slot;
    return -1;
}

static bool ExportsLuaApi(HMODULE module)
{
    LuaApi api;
    return BindLuaApi(module, &api, NULL);
}

LuaRuntime FindCallingRuntime(void *returnAddress)
{
    HMODULE caller = NULL;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(returnAddress), &caller) &&
        (SlotServing(caller) >= 0 || ExportsLuaApi(caller)))
        return caller;
    // A runtime built into a module that exports none of it: the script
    // engine's lua51.dll is the one left to try, as the loader finds it.
    HMODULE byName = GetModuleHandleA("lua51.dll");
    if (byName == NULL)
        byName = LoadLibraryA("lua51.dll");
    return byName;
}

int LuaRuntimeSlot(LuaRuntime runtime)
{
    if (runtime == NULL)
        return -1;
    int slot = SlotServing(runtime);
    if (slot < 0) {
        LuaApi api;
        if (!BindLuaApi(static_cast<HMODULE>(runtime), &api, NULL))
            return -1;
        for (slot = 0; slot < kLuaRuntimeSlots; slot++) {
            LuaRuntime owner = NULL;
            if (__atomic_compare_exchange_n(&slotRuntimes[slot], &owner, runtime, false, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE)) {
                // The slot's functions call into this module from now on:
                // it stays loaded, so its address never names another one.
                HMODULE pinned;
                GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                   static_cast<LPCSTR>(runtime), &pinned);
                luaRuntimes[slot] = api;
                __atomic_store_n(&slotsReady[slot], 1, __ATOMIC_RELEASE);
                return slot;
            }
            if (owner == runtime)
                break;  // claimed by another thread meanwhile
        }
        if (slot == kLuaRuntimeSlots)
            return -1;
    }
    // Another thread may still be writing the functions of the slot it claimed.
    while (!__atomic_load_n(&slotsReady[slot], __ATOMIC_ACQUIRE))
        SwitchToThread();
    return slot;
}

int RaiseThroughRuntime(LuaRuntime runtime, lua_State *L, const char *message)
{
    LuaApi api;
    if (!BindLuaApi(static_cast<HMODULE>(runtime), &api, NULL))
        return 0;
    api.lua_pushstring(L, message);
    return api.lua_error(L);
}
