#include "script.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "lua_state_windows.h"
#include "replace_file.h"

ScriptResult scriptResult;

// The Lua functions the engine calls, taken from the lua51.dll it was given;
// nothing is linked.
static LuaApi lua;
static bool luaBound;

// The one state; the compiled script stays at stack index 1 between runs.
static lua_State *state;

bool ScriptBindRuntime(const wchar_t *path)
{
    static LuaStateError error;
    luaBound = LoadLuaRuntime(path, &lua, &error);
    return luaBound;
}

bool ScriptRuntimeBound()
{
    return luaBound;
}

static char runtimeName[64];

const char *ScriptRuntimeName()
{
    return runtimeName;
}

// Many script engines bring LuaJIT under the name lua51.dll: its state has
// the table jit with the version; Lua 5.1's has only _VERSION.
static void NameRuntime()
{
    lua.lua_getfield(state, LUA_GLOBALSINDEX, "jit");
    if (lua.lua_type(state, -1) == LUA_TTABLE)
        lua.lua_getfield(state, -1, "version");
    else
        lua.lua_getfield(state, LUA_GLOBALSINDEX, "_VERSION");
    const char *name = lua.lua_type(state, -1) == LUA_TSTRING ? lua.lua_tolstring(state, -1, NULL) : NULL;
    snprintf(runtimeName, sizeof runtimeName, "%s", name != NULL ? name : "an unknown Lua");
    lua.lua_settop(state, 0);
}

static void SetError(const char *format, const char *detail)
{
    snprintf(scriptResult.error, sizeof scriptResult.error, format,
             detail != NULL ? detail : "(an error value that is not a string)");
}

// The ANSI form (code page 932 here) of a path, as Lua's own file and
// library functions take it.
static void Narrow(const wchar_t *text, char *out, int size)
{
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, NULL, NULL) == 0)
        out[0] = '\0';
}

// package[field] = first .. ";" .. package[field]
static void PrependSearchPath(const char *field, const char *first)
{
    static char joined[4096];
    lua.lua_getfield(state, LUA_GLOBALSINDEX, "package");
    lua.lua_getfield(state, -1, field);
    const char *rest = lua.lua_tolstring(state, -1, NULL);
    snprintf(joined, sizeof joined, "%s;%s", first, rest != NULL ? rest : "");
    lua.lua_pushstring(state, joined);
    lua.lua_setfield(state, -3, field);
    lua.lua_settop(state, 0);
}

bool ScriptLoad(const wchar_t *scriptPath, const wchar_t *pluginPath)
{
    static char source[1 << 20];
    static char path[MAX_PATH * 4];
    static char name[MAX_PATH * 4 + 1];
    if (!ScriptRuntimeBound()) {
        SetError("%s", "no Lua runtime");
        return false;
    }
    if (state != NULL)
        lua.lua_close(state);
    static LuaStateError error;
    state = NewLuaState(lua, &error);
    if (state == NULL) {
        SetError("%s", error.text);
        return false;
    }
    NameRuntime();

    // A cpath entry without "?" is the file itself.
    Narrow(pluginPath, path, sizeof path);
    PrependSearchPath("cpath", path);
    Narrow(scriptPath, path, sizeof path);
    char *folderEnd = strrchr(path, '\\');
    if (folderEnd != NULL) {
        strcpy(name, folderEnd + 1);
        strcpy(folderEnd + 1, "?.lua");
        PrependSearchPath("path", path);
    } else {
        strcpy(name, path);
    }

    FILE *file = _wfopen(scriptPath, L"rb");
    if (file == NULL) {
        SetError("cannot read the script %s", name);
        return false;
    }
    size_t size = fread(source, 1, sizeof source, file);
    bool whole = feof(file) != 0;
    fclose(file);
    if (!whole) {
        SetError("the script %s is larger than 1 MiB", name);
        return false;
    }
    // "@name": Lua's messages then name the file, as for luaL_loadfile.
    memmove(name + 1, name, strlen(name) + 1);
    name[0] = '@';
    if (lua.luaL_loadbuffer(state, source, size, name) != 0) {
        SetError("%s", lua.lua_tolstring(state, -1, NULL));
        lua.lua_settop(state, 0);
        return false;
    }
    scriptResult.error[0] = '\0';
    return true;
}

static void KeepText(const char *text)
{
    if (scriptResult.textCount < kScriptMaxTexts) {
        snprintf(scriptResult.texts[scriptResult.textCount], kScriptTextSize, "%s", text != NULL ? text : "");
        scriptResult.textCount++;
    }
}

// The numbers of a table's array part; other entries are left out.
static void KeepValues(int index)
{
    int length = (int)lua.lua_objlen(state, index);
    for (int k = 1; k <= length && scriptResult.valueCount < kScriptMaxValues; k++) {
        lua.lua_rawgeti(state, index, k);
        if (lua.lua_type(state, -1) == LUA_TNUMBER)
            scriptResult.values[scriptResult.valueCount++] = lua.lua_tonumber(state, -1);
        lua.lua_settop(state, -2);
    }
}

// What the preview makes of a function the script returned (see
// ScriptShown), run in the script's own state with the function as its
// argument: it returns which way it took and the values. The ramp's FFI
// array is the kind of buffer a per-pixel loop under LuaJIT tones.
static const char kShowFunction[] = R"lua(
local f = ...
local columns = 512
local asFunctionOfT, first = pcall(f, 0)
if asFunctionOfT and type(first) == "number" then
    local values = {first}
    for k = 1, columns - 1 do
        local value = f(k / (columns - 1))
        if type(value) ~= "number" then
            error(string.format("the function of t gave %s at t = %d/%d, not a number", type(value), k, columns - 1), 0)
        end
        values[k + 1] = value
    end
    return "function of t", values
end
local ffi = jit and package.preload.ffi and require("ffi")
local ramp = ffi and ffi.new("uint8_t[?]", columns) or {}
for k = 0, columns - 1 do
    ramp[k] = math.floor(k * 255 / (columns - 1) + 0.5)
end
local toned, why = pcall(f, ramp, columns)
if not toned then
    if asFunctionOfT then
        error(string.format("the returned function gave %s for t = 0, not a number, and as a tone "
                            .. "function of a grey ramp of %d bytes it failed: %s", type(first), columns,
                            tostring(why)), 0)
    end
    error(string.format("the returned function failed both as a function of t, at t = 0: %s, and as a tone "
                        .. "function of a grey ramp of %d bytes: %s", tostring(first), columns, tostring(why)), 0)
end
local values = {}
for k = 0, columns - 1 do
    local byte = tonumber(ramp[k])
    if byte == nil then
        error(string.format("the tone function left byte %d of the ramp as %s, not a number", k, type(ramp[k])), 0)
    end
    values[k + 1] = byte / 255
end
return "tone of a grey ramp", values
)lua";

// By ScriptShown: how kShowFunction and the output name each way.
static const char *const kShownNames[] = {"", "function of t", "tone of a grey ramp"};

// The function at index, shown as kShowFunction makes it; false, with the
// error set, when that fails.
static bool ShowFunction(int index)
{
    int top = lua.lua_gettop(state);
    bool shown = lua.luaL_loadbuffer(state, kShowFunction, sizeof kShowFunction - 1, "=preview") == 0;
    if (shown) {
        lua.lua_pushvalue(state, index);
        shown = lua.lua_pcall(state, 1, 2, 0) == 0;
    }
    if (!shown) {
        SetError("%s", lua.lua_tolstring(state, -1, NULL));
    } else {
        const char *way = lua.lua_tolstring(state, -2, NULL);
        scriptResult.shown = way != NULL && strcmp(way, kShownNames[kShownToneOfRamp]) == 0 ? kShownToneOfRamp
                                                                                           : kShownFunctionOfT;
        KeepValues(lua.lua_gettop(state));
    }
    lua.lua_settop(state, top);
    return shown;
}

void ScriptRun(int32_t graph, int32_t frame)
{
    scriptResult.runs++;
    scriptResult.frame = frame;
    scriptResult.graph = graph;
    scriptResult.shown = kShownTable;
    scriptResult.valueCount = 0;
    scriptResult.textCount = 0;
    if (state == NULL || lua.lua_gettop(state) != 1)
        return;  // not loaded: the error from ScriptLoad stays

    lua.lua_createtable(state, 0, 2);
    lua.lua_pushnumber(state, graph);
    lua.lua_setfield(state, -2, "graph");
    lua.lua_pushnumber(state, frame);
    lua.lua_setfield(state, -2, "frame");
    lua.lua_setfield(state, LUA_GLOBALSINDEX, "preview");

    // The chunk stays at index 1: run a copy of it.
    static char number[64];
    scriptResult.error[0] = '\0';
    lua.lua_pushvalue(state, 1);
    if (lua.lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
        SetError("%s", lua.lua_tolstring(state, -1, NULL));
        lua.lua_settop(state, 1);
        return;
    }
    int top = lua.lua_gettop(state);
    for (int i = 2; i <= top; i++) {
        switch (lua.lua_type(state, i)) {
        case LUA_TTABLE:
            if (scriptResult.valueCount == 0)
                KeepValues(i);
            else
                KeepText("table");
            break;
        case LUA_TNUMBER:
            snprintf(number, sizeof number, "%.17g", lua.lua_tonumber(state, i));
            KeepText(number);
            break;
        case LUA_TSTRING:
            KeepText(lua.lua_tolstring(state, i, NULL));
            break;
        case LUA_TBOOLEAN:
            KeepText(lua.lua_toboolean(state, i) ? "true" : "false");
            break;
        case LUA_TFUNCTION:
            // The first function or table is what the window plots.
            if (scriptResult.valueCount == 0 && scriptResult.shown == kShownTable) {
                if (!ShowFunction(i)) {
                    lua.lua_settop(state, 1);
                    return;
                }
            } else {
                KeepText("function");
            }
            break;
        default:
            KeepText(lua.lua_typename(state, lua.lua_type(state, i)));
            break;
        }
    }
    lua.lua_settop(state, 1);
}

bool ScriptWriteResult(const wchar_t *path)
{
    static wchar_t temporary[kTemporaryPathSize];
    FILE *file = OpenTemporaryBeside(path, temporary);
    if (file == NULL)
        return false;
    fprintf(file, "runtime %s\nframe %d\ngraph %d\n", runtimeName, (int)scriptResult.frame,
            (int)scriptResult.graph);
    if (scriptResult.shown != kShownTable)
        fprintf(file, "shown %s\n", kShownNames[scriptResult.shown]);
    for (int32_t i = 0; i < scriptResult.valueCount; i++)
        fprintf(file, "value %.17g\n", scriptResult.values[i]);
    for (int32_t i = 0; i < scriptResult.textCount; i++)
        fprintf(file, "text %s\n", scriptResult.texts[i]);
    if (scriptResult.error[0] != '\0')
        fprintf(file, "error %s\n", scriptResult.error);
    return ReplaceWithTemporary(file, ferror(file) == 0, temporary, path);
}
