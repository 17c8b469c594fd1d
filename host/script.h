// The preview's script engine: a Lua script run on every frame the host
// renders, in this process, through a lua51.dll that the program loads
// itself, the way a script engine of the host brings its runtime along.
// The script loads the plug-in as a Lua module and reads the graphs.
#ifndef RIVO_HOST_SCRIPT_H
#define RIVO_HOST_SCRIPT_H

#include <stdint.h>
#include <windows.h>

enum {
    kScriptMaxValues = 4096,  // numbers kept from the returned table
    kScriptMaxTexts = 8,      // other returned values, as text
    kScriptTextSize = 256,
    kScriptErrorSize = 1024
};

// Where the values come from. A script returns a table of numbers, or a
// function that the preview tells apart by calling it with t = 0: a number
// back makes it a function of t, which is read at t = k / 511 for the
// editor's 512 columns k; anything else (no number, an error) makes it a
// tone function, which is called once as f(buffer, 512) with a grey ramp,
// buffer[k] = round(k * 255 / 511) from black to white (an FFI uint8_t
// array under LuaJIT, a table indexed from 0 elsewhere), and whose bytes
// then are the values, each divided by 255.
enum ScriptShown { kShownTable, kShownFunctionOfT, kShownToneOfRamp };

// What the latest run read: the numbers of the table it returned, or what
// its function gave (plotted), its other results as text, or the error that
// stopped it.
struct ScriptResult {
    int32_t runs;    // runs so far; 0 before the first
    int32_t frame;   // the host's frame count of the latest run
    int32_t graph;   // the graph index the editor showed, 0..63
    int32_t shown;   // a ScriptShown
    int32_t valueCount;
    double values[kScriptMaxValues];
    int32_t textCount;
    char texts[kScriptMaxTexts][kScriptTextSize];
    char error[kScriptErrorSize];  // empty when the run succeeded
};

extern ScriptResult scriptResult;

// Loads lua51.dll from path and binds the functions the engine calls. False
// when the file or one of the functions is missing: the host then runs
// without scripts.
bool ScriptBindRuntime(const wchar_t *path);
bool ScriptRuntimeBound();
// Which runtime the bound lua51.dll is, as its own state names it: LuaJIT's
// jit.version ("LuaJIT 2.1.0-beta3") or _VERSION ("Lua 5.1"); empty until a
// script was loaded.
const char *ScriptRuntimeName();

// A new Lua state with the standard libraries; package.cpath leads with the
// plug-in file, so that require "rivo_grapheditor" loads the plug-in already
// in the process, and package.path with the script's folder. Then compiles
// the script. False, with scriptResult.error set, when it cannot.
bool ScriptLoad(const wchar_t *scriptPath, const wchar_t *pluginPath);

// Runs the loaded script once with the global table preview = {graph =,
// frame =} and keeps what it returned in scriptResult.
void ScriptRun(int32_t graph, int32_t frame);

// Writes scriptResult to path as lines "runtime R", "frame N", "graph G",
// "shown S" when the script returned a function, then "value X" per number,
// "text T" per other result and "error E", replacing the file whole so that
// a reader never sees half of it.
bool ScriptWriteResult(const wchar_t *path);

#endif
