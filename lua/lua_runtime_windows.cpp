// The Lua functions the modules call (lua_runtime.h's list), defined here as
// thunks into lua51.dll. Nothing is imported at load time: the library is
// loaded at the first call of a Lua function and kept until the process
// ends, and each function is looked up once.
#include <windows.h>

#include "lua_runtime.h"

static HMODULE LuaLibrary()
{
    static HMODULE library;
    if (library == NULL)
        library = LoadLibraryA("lua51.dll");
    return library;
}

typedef void (*AnyFunction)();

static AnyFunction LuaFunction(const char *name)
{
    HMODULE library = LuaLibrary();
    if (library == NULL)
        return NULL;
    // void (*)() is the generic function pointer type the casts go through.
    return reinterpret_cast<AnyFunction>(GetProcAddress(library, name));
}

// The functions of both lists, numbered in order: the module's first.
enum LuaFunctionId {
#define RIVO_LUA_ID(result, name, params, args) kLua_##name,
    RIVO_LUA_MODULE_FUNCTIONS(RIVO_LUA_ID) RIVO_LUA_JIT_FUNCTIONS(RIVO_LUA_ID) kLuaFunctionCount
#undef RIVO_LUA_ID
};

enum {
#define RIVO_LUA_ONE(result, name, params, args) +1
    kLuaModuleFunctionCount = 0 RIVO_LUA_MODULE_FUNCTIONS(RIVO_LUA_ONE)
#undef RIVO_LUA_ONE
};

static const char *const kLuaFunctionNames[kLuaFunctionCount] = {
#define RIVO_LUA_NAME(result, name, params, args) #name,
    RIVO_LUA_MODULE_FUNCTIONS(RIVO_LUA_NAME) RIVO_LUA_JIT_FUNCTIONS(RIVO_LUA_NAME)
#undef RIVO_LUA_NAME
};

// Filled by the checks below; a pointer once written never changes, so
// threads that race here write the same value.
static AnyFunction luaFunctions[kLuaFunctionCount];

static bool BindLuaFunctions(int begin, int end)
{
    bool bound = true;
    for (int id = begin; id < end; id++) {
        if (luaFunctions[id] == NULL)
            luaFunctions[id] = LuaFunction(kLuaFunctionNames[id]);
        bound = bound && luaFunctions[id] != NULL;
    }
    return bound;
}

bool LuaRuntimeBound()
{
    return BindLuaFunctions(0, kLuaModuleFunctionCount);
}

bool LuaJitFunctionsBound()
{
    return BindLuaFunctions(kLuaModuleFunctionCount, kLuaFunctionCount);
}

// One Lua API function that forwards to lua51.dll's. The module calls it only
// after the check of its list succeeded; an unbound one does nothing and
// gives zero rather than jump to address 0.
#define RIVO_LUA_THUNK(result, name, params, args)                                       \
    result name params                                                                   \
    {                                                                                    \
        typedef result(*Function) params;                                                \
        Function function = reinterpret_cast<Function>(luaFunctions[kLua_##name]);      \
        if (function == NULL)                                                            \
            return result();                                                             \
        return function args;                                                            \
    }

RIVO_LUA_MODULE_FUNCTIONS(RIVO_LUA_THUNK)
RIVO_LUA_JIT_FUNCTIONS(RIVO_LUA_THUNK)
