// Binds the Lua runtime that calls a module entry. Nothing is imported at
// load time, so the plug-in side runs where no Lua is; a runtime is bound
// when it claims its place, at the first entry it calls, kept until the
// process ends, and known after that by the addresses of its code,
// whatever its file name: a runtime served already costs no system call.
#include <windows.h>

#include "lua_runtime.h"

LuaRuntimePlace luaRuntimePlaces[kLuaRuntimePlaces];

static const LuaApiField kModuleApiFields[] = {
#define LUA_API_FIELD_OF_MODULE(name) LUA_API_FIELD_OF(LuaModuleApi, name)
    LUA_MODULE_API_FUNCTIONS(LUA_API_FIELD_OF_MODULE)
#undef LUA_API_FIELD_OF_MODULE
};

// The functions the module calls, from `library`; false when it lacks one.
static bool BindModuleApi(HMODULE library, LuaModuleApi *api)
{
    return BindLuaFunctions(library, kModuleApiFields, sizeof kModuleApiFields / sizeof kModuleApiFields[0], api,
                            NULL);
}

static bool IsReady(const LuaRuntimePlace &place)
{
    return __atomic_load_n(&place.ready, __ATOMIC_ACQUIRE) != 0;
}

// The place whose runtime holds `address` in its image; -1 for none.
static int PlaceHolding(uintptr_t address)
{
    for (int place = 0; place < kLuaRuntimePlaces; place++) {
        const LuaRuntimePlace &p = luaRuntimePlaces[place];
        if (IsReady(p) && address - p.codeStart < p.codeEnd - p.codeStart)
            return place;
    }
    return -1;
}

// The place claimed for `runtime`, ready or about to be; -1 for none.
static int PlaceServing(LuaRuntime runtime)
{
    for (int place = 0; place < kLuaRuntimePlaces; place++)
        if (__atomic_load_n(&luaRuntimePlaces[place].runtime, __ATOMIC_ACQUIRE) == runtime)
            return place;
    return -1;
}

static int WhenReady(int place)
{
    // Another thread may still be writing the functions of the place it claimed.
    while (!IsReady(luaRuntimePlaces[place]))
        SwitchToThread();
    return place;
}

// Claims a free place for `runtime`, whose functions `api` holds; the place
// already claimed for it by another thread meanwhile; -1 when none is left.
static int ClaimPlace(LuaRuntime runtime, const LuaModuleApi &api)
{
    for (int place = 0; place < kLuaRuntimePlaces; place++) {
        LuaRuntimePlace &p = luaRuntimePlaces[place];
        LuaRuntime owner = NULL;
        if (__atomic_compare_exchange_n(&p.runtime, &owner, runtime, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
            // The place's functions call into this module from now on: it
            // stays loaded, so the addresses of its image never name another.
            HMODULE pinned;
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               static_cast<LPCSTR>(runtime), &pinned);
            const char *base = static_cast<const char *>(runtime);
            const IMAGE_NT_HEADERS *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(
                base + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
            p.codeStart = reinterpret_cast<uintptr_t>(base);
            p.codeEnd = p.codeStart + headers->OptionalHeader.SizeOfImage;
            p.lua = api;
            __atomic_store_n(&p.ready, 1, __ATOMIC_RELEASE);
            return place;
        }
        if (owner == runtime)
            return WhenReady(place);
    }
    return -1;
}

// The place of `runtime` when it exports the module's functions: found, or
// claimed and bound now. *exports tells whether it does.
static int PlaceOfExporting(HMODULE runtime, bool *exports)
{
    int place = PlaceServing(runtime);
    *exports = true;
    if (place >= 0)
        return WhenReady(place);
    LuaModuleApi api;
    *exports = BindModuleApi(runtime, &api);
    return *exports ? ClaimPlace(runtime, api) : -1;
}

int FindCallingRuntime(void *returnAddress, LuaRuntime *runtime)
{
    int place = PlaceHolding(reinterpret_cast<uintptr_t>(returnAddress));
    if (place >= 0) {
        *runtime = luaRuntimePlaces[place].runtime;
        return place;
    }
    bool exports = false;
    HMODULE caller = NULL;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(returnAddress), &caller)) {
        place = PlaceOfExporting(caller, &exports);
        if (exports) {
            *runtime = caller;
            return place;
        }
    }
    // A runtime built into a module that exports none of it: the script
    // engine's lua51.dll is the one left to try, and only where it is loaded
    // already. Loaded from disk by name, it could be any file of that name
    // in the folders the loader searches, the current one among them.
    HMODULE byName = GetModuleHandleA("lua51.dll");
    if (byName != NULL) {
        place = PlaceOfExporting(byName, &exports);
        if (exports) {
            *runtime = byName;
            return place;
        }
    }
    *runtime = NULL;
    return -1;
}

int LuaRuntimePlaceOf(LuaRuntime runtime)
{
    if (runtime == NULL)
        return -1;
    bool exports;
    return PlaceOfExporting(static_cast<HMODULE>(runtime), &exports);
}

int RaiseThroughRuntime(LuaRuntime runtime, lua_State *L, const char *message)
{
    LuaModuleApi api;
    if (!BindModuleApi(static_cast<HMODULE>(runtime), &api))
        return 0;
    api.lua_pushstring(L, message);
    return api.lua_error(L);
}
