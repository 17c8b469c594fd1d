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
// "rivo_host: ..." each. Exit status: 0 when everything asked for worked, 1
// when something failed while it ran (the plug-in did not start, a block was
// not opened or saved, the script did not load or raised an error, the
// output or the picture was not written), 2 when the command line or a file
// it names was refused.
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <windows.h>
#include <commdlg.h>

#include "file_rules.h"
#include "host.h"
#include "host_menu.h"
#include "options.h"
#include "picture.h"
#include "project_file.h"
#include "script.h"
#include "script_window.h"

static HWND scriptWindow;
static wchar_t projectFile[kPathSize];  // where File > Save writes; may be empty
static wchar_t status[kPathSize + 256];  // the latest file operation, shown
// Any failure met; the exit status tells.
static bool failed;
// The script's error reported last, so that an error raised on every frame
// is reported once.
static char reportedScriptError[kScriptErrorSize];

// To the terminal the program was started from, in UTF-8.
static void Report(const wchar_t *text)
{
    char bytes[kPathSize * 3];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL) != 0) {
        fprintf(stderr, "rivo_host: %s\n", bytes);
        fflush(stderr);
    }
}

// A failure, written out and remembered for the exit status.
static void ReportFailure(const wchar_t *text)
{
    failed = true;
    Report(text);
}

static void SetStatus(bool failure, const wchar_t *what, const wchar_t *path, const wchar_t *why = NULL)
{
    if (why != NULL)
        swprintf(status, sizeof status / sizeof status[0], L"%ls %ls: %ls", what, path, why);
    else
        swprintf(status, sizeof status / sizeof status[0], L"%ls %ls", what, path);
    if (failure)
        ReportFailure(status);
    if (host.mainWindow != NULL)
        InvalidateRect(host.mainWindow, NULL, TRUE);
}

// The graph the editor shows, from the plug-in window's title
// "name [number/count]": its index 0..63, or 0 when the title says nothing.
static int32_t ShownGraph()
{
    wchar_t title[256] = {};
    GetWindowTextW(host.pluginWindow, title, 256);
    const wchar_t *open = wcsrchr(title, L'[');
    int number = 0, count = 0;
    if (open == NULL || swscanf(open, L"[%d/%d]", &number, &count) != 2 || number < 1)
        return 0;
    return number - 1;
}

// The script's error, once: a script that fails on every frame fails the
// same way each time. Lua's messages are in the ANSI code page.
static void ReportScriptError()
{
    if (scriptResult.error[0] == '\0' || strcmp(scriptResult.error, reportedScriptError) == 0)
        return;
    snprintf(reportedScriptError, sizeof reportedScriptError, "%s", scriptResult.error);
    static wchar_t error[kScriptErrorSize];
    static wchar_t text[kScriptErrorSize + kPathSize + 64];
    if (MultiByteToWideChar(CP_ACP, 0, scriptResult.error, -1, error, kScriptErrorSize) == 0)
        error[0] = L'\0';
    if (scriptResult.runs == 0)
        swprintf(text, sizeof text / sizeof text[0], L"the script %ls did not load: %ls", options.script, error);
    else
        swprintf(text, sizeof text / sizeof text[0], L"the script %ls failed on frame %d: %ls", options.script,
                 (int)scriptResult.frame, error);
    ReportFailure(text);
}

// Every frame the plug-in asks for runs the script, as the host's script
// engine would while rendering it.
static void RenderWithScript()
{
    static bool outputFailed;
    ScriptRun(ShownGraph(), host.renderCount);
    ReportScriptError();
    if (options.output[0] != L'\0' && !ScriptWriteResult(options.output) && !outputFailed) {
        outputFailed = true;
        SetStatus(true, L"cannot write the script's output to", options.output);
    }
    if (scriptWindow != NULL)
        InvalidateRect(scriptWindow, NULL, TRUE);
}

// Below the frame count: which files the preview uses, and the latest file
// operation.
static void PaintStatus(HDC dc, int top)
{
    enum { kLines = 6, kLineSize = kPathSize + 64 };
    static wchar_t lines[kLines][kLineSize];
    swprintf(lines[0], kLineSize, L"plug-in: %ls", options.plugin);
    if (ScriptRuntimeBound())
        swprintf(lines[1], kLineSize, L"Lua: %hs, %ls", ScriptRuntimeName(), options.lua);
    else
        swprintf(lines[1], kLineSize, L"Lua: none at %ls, scripts are off", options.lua);
    swprintf(lines[2], kLineSize, L"script: %ls", options.script);
    swprintf(lines[3], kLineSize, L"File > Save writes: %ls",
             projectFile[0] != L'\0' ? projectFile : L"(asks for a file)");
    swprintf(lines[4], kLineSize, L"saved on exit to: %ls",
             options.saveOnExit[0] != L'\0' ? options.saveOnExit : L"(nowhere)");
    swprintf(lines[5], kLineSize, L"%ls", status);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < kLines; i++)
        TextOutW(dc, 8, top + 18 * i, lines[i], (int)wcslen(lines[i]));
    SelectObject(dc, oldFont);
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

static bool AskForFile(bool saving, wchar_t *path)
{
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = host.mainWindow;
    dialog.lpstrFilter = L"Project blocks (*.block)\0*.block\0All files\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = kPathSize;
    dialog.lpstrDefExt = L"block";
    if (saving) {
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        return GetSaveFileNameW(&dialog) != FALSE;
    }
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    return GetOpenFileNameW(&dialog) != FALSE;
}

static void OnMainCommand(WORD command)
{
    static wchar_t path[kPathSize];
    switch (command) {
    case IDM_OPEN:
        CopyPath(path, projectFile);
        if (AskForFile(false, path))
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
        if (AskForFile(true, path))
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
    // Not a failure: on stdout, for whoever asked where it went.
    char path[kPathSize * 3];
    if (WideCharToMultiByte(CP_UTF8, 0, options.picture, -1, path, sizeof path, NULL, NULL) != 0) {
        printf("rivo_host: a picture of the windows: %s\n", path);
        fflush(stdout);
    }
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
    host.paintHook = PaintStatus;
    StartScripts();

    // A failed start-up has shown the plug-in's own message already.
    int started = HostStartPlugin();
    if (!started)
        ReportFailure(L"the plug-in did not start (its start-up callback returned 0)");
    // Placed below the plug-in window, which start-up has fitted.
    const wchar_t *name = wcsrchr(options.script, L'\\');
    char title[kPathSize * 2] = "Script: ";
    WideCharToMultiByte(CP_ACP, 0, name != NULL ? name + 1 : options.script, -1, title + 8,
                        sizeof title - 8, NULL, NULL);
    scriptWindow = CreateScriptWindow(instance, host.mainWindow, title);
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
    return started && !failed ? 0 : 1;
}
