// The stand-in host as a program, the preview of the plug-in:
//
//   rivo_host [options] [PLUGIN]
//
// PLUGIN defaults to rivo_grapheditor.auf beside the program. The program
// loads it, opens its window and starts it as the host does, and on every
// frame the plug-in asks it to render runs a Lua script in this process (see
// script.h) and shows what the script read in a second window. Its options,
// and what it refuses before anything starts, are in options.h; --help lists
// them.
//
// File > Open and Save (Ctrl+O, Ctrl+S) move the block in and out of files
// while it runs. Only a file that is a whole project block, or none, is ever
// replaced.
//
// Every failure is shown in the windows and written once to stderr, one line
// "rivo_host: ..." each (report.h). Exit status: 0 when everything asked for worked, 1
// when something failed while it ran (the plug-in did not start, a block was
// not opened or saved, the script did not load or raised an error, the
// output or the picture was not written), 2 when the command line or a file
// it names was refused.
#include <stdio.h>
#include <wchar.h>

#include <windows.h>

#include "file_dialog.h"
#include "file_rules.h"
#include "host.h"
#include "host_menu.h"
#include "options.h"
#include "picture.h"
#include "project_file.h"
#include "report.h"
#include "script.h"
#include "script_window.h"
#include "shown_graph.h"

static HWND scriptWindow;
static wchar_t projectFile[kPathSize];  // where File > Save writes; may be empty

// Every frame the plug-in asks for runs the script, as the host's script
// engine would while rendering it.
static void RenderWithScript()
{
    static bool outputFailed;
    ScriptRun(ShownGraph(host.pluginWindow), host.renderCount);
    ReportScriptError();
    if (options.output[0] != L'\0' && !ScriptWriteResult(options.output) && !outputFailed) {
        outputFailed = true;
        SetStatus(true, L"cannot write the script's output to", options.output);
    }
    if (scriptWindow != NULL)
        InvalidateRect(scriptWindow, NULL, TRUE);
}

static void PaintMainWindow(HDC dc, int top)
{
    PaintStatus(dc, top, projectFile);
}

// After a project is opened the host shows it: the editor paints the loaded
// graphs and the frame is rendered again.
static void OpenProject(const wchar_t *path)
{
    wchar_t why[kProjectWhySize];
    if (!OpenProjectFile(path, why)) {
        SetStatus(true, L"cannot open the project block", path, why);
        return;
    }
    CopyPath(projectFile, path);
    SetStatus(false, L"opened", path);
    RedrawWindow(host.pluginWindow, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

static void SaveProject(const wchar_t *path)
{
    wchar_t why[kProjectWhySize];
    if (!SaveProjectFile(path, why)) {
        SetStatus(true, L"cannot save the project block to", path, why);
        return;
    }
    CopyPath(projectFile, path);
    SetStatus(false, L"saved", path);
}

static void OnMainCommand(WORD command)
{
    static wchar_t path[kPathSize];
    switch (command) {
    case IDM_OPEN:
        CopyPath(path, projectFile);
        if (AskForProjectFile(host.mainWindow, false, path))
            OpenProject(path);
        break;
    case IDM_SAVE:
        if (projectFile[0] != L'\0') {
            SaveProject(projectFile);
            break;
        }
        // No file yet: ask for one.
        [[fallthrough]];
    case IDM_SAVE_AS:
        CopyPath(path, projectFile);
        if (AskForProjectFile(host.mainWindow, true, path))
            SaveProject(path);
        break;
    case IDM_EXIT:
        HostClose();
        break;
    }
}

// Before the plug-in starts, so that its first frame runs the script.
static void StartScripts()
{
    if (!ScriptBindRuntime(options.lua)) {
        SetScriptWindowNote("No Lua runtime: lua51.dll is not there (give one with --lua). "
                            "The plug-in runs without it; scripts are off.");
        // Asked for by name, it is missed; the default one beside the
        // program is optional.
        if (options.luaGiven)
            SetStatus(true, L"no Lua runtime, scripts are off:", options.lua);
        return;
    }
    wchar_t plugin[kPathSize];
    if (GetModuleFileNameW(host.plugin, plugin, kPathSize) == 0)
        CopyPath(plugin, options.plugin);
    // A script that does not load shows its error on every frame.
    if (!ScriptLoad(options.script, plugin))
        ReportScriptError();
    host.renderHook = RenderWithScript;
}

// Once the first frame has been shown and painted, if asked for.
static void TakePicture()
{
    static bool taken;
    if (taken || options.picture[0] == L'\0')
        return;
    taken = true;
    const HWND windows[2] = {host.pluginWindow, scriptWindow};
    if (!WritePicture(windows, scriptWindow != NULL ? 2 : 1, options.picture)) {
        SetStatus(true, L"cannot write the picture to", options.picture);
        return;
    }
    // Not a failure: for whoever asked where it went.
    static wchar_t where[kPathSize + 64];
    swprintf(where, sizeof where / sizeof where[0], L"a picture of the windows: %ls", options.picture);
    Announce(where);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    static wchar_t refusal[kRefusalSize];
    if (!ReadOptions(refusal)) {
        Report(refusal);
        return 2;
    }
    if (options.help) {
        fputs(kPreviewHelp, stdout);
        return 0;
    }
    if (!HostLoadPlugin(options.plugin)) {
        SetStatus(true, L"cannot load the plug-in", options.plugin);
        if (!options.exitWhenIdle)
            MessageBoxW(NULL, options.plugin, L"Rivo host: cannot load the plug-in", MB_OK | MB_ICONERROR);
        return 1;
    }
    // A wrong file is refused before anything starts, and left as it is.
    if (!CheckOptionFiles(refusal)) {
        Report(refusal);
        return 2;
    }
    if (!HostCreateWindows(instance)) {
        ReportFailure(L"cannot open the windows (no display, or Wine has none)");
        return 1;
    }
    SetMenu(host.mainWindow, LoadMenuA(instance, MAKEINTRESOURCEA(IDR_HOST_MENU)));
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_HOST_ACCELERATORS));
    host.commandHook = OnMainCommand;
    host.paintHook = PaintMainWindow;
    StartScripts();

    // A failed start-up has shown the plug-in's own message already.
    int started = HostStartPlugin();
    if (!started)
        ReportFailure(L"the plug-in did not start (its start-up callback returned 0)");
    // Placed below the plug-in window, which start-up has fitted.
    scriptWindow = CreateScriptWindow(instance, host.mainWindow, options.script);
    if (options.open[0] != L'\0' &&
        !(options.openIfPresent && GetFileAttributesW(options.open) == INVALID_FILE_ATTRIBUTES))
        OpenProject(options.open);
    if (projectFile[0] == L'\0')
        CopyPath(projectFile, options.saveOnExit);
    SetForegroundWindow(host.pluginWindow);

    MSG message;
    if (options.exitWhenIdle) {
        // Bounded: paints and window housekeeping settle within a few rounds.
        for (int round = 0; round < 1000 && PeekMessageA(&message, NULL, 0, 0, PM_REMOVE); round++) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        TakePicture();
        HostClose();
    } else {
        for (;;) {
            if (!PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
                // Nothing waiting: every window has painted what it was asked
                // to, the first frame's results among them.
                if (host.renderCount > 0)
                    TakePicture();
                WaitMessage();
                continue;
            }
            if (message.message == WM_QUIT)
                break;
            if (TranslateAcceleratorA(host.mainWindow, accelerators, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // The plug-in has shut down; the graphs live on in this process. A
    // plug-in that never started holds no graphs of the user's: its block
    // would replace a good one with nothing.
    if (options.saveOnExit[0] != L'\0' && !started)
        SetStatus(true, L"did not save the project block to", options.saveOnExit, L"the plug-in did not start");
    else if (options.saveOnExit[0] != L'\0')
        SaveProject(options.saveOnExit);
    if (options.exitWhenIdle && host.renderCount == 0)
        ReportFailure(L"the plug-in asked for no render");
    return started && !AnyFailure() ? 0 : 1;
}
