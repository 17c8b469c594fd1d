/*
 * Writes every message as a "rivo_host: " line in UTF-8, failures and Report to stderr and
 * Announce to stdout. ReportFailure sets a flag that AnyFailure reads for the exit status.
 * SetStatus keeps the latest file operation, which PaintStatus draws with the files in use on each
 * paint of the main window. ReportScriptError compares the script's error with the one it reported
 * last, so it can be called after every run.
 */
#include "report.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "host.h"
#include "options.h"
#include "script.h"

static wchar_t status[kPathSize + 256];  // the latest file operation, shown
static bool failed;
// The script's error reported last.
static char reportedScriptError[kScriptErrorSize];

// One line to a stream in UTF-8, as terminals here read it.
static void WriteLine(FILE *stream, const wchar_t *text)
{
    // Room for the longest line, a refusal or a script's error, at three
    // bytes a character.
    static char bytes[3 * (kRefusalSize + kScriptErrorSize + kPathSize)];
    // A zero return, for a line that does not fit in bytes or cannot be converted, writes nothing
    // at all.
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL) != 0) {
        fprintf(stream, "rivo_host: %s\n", bytes);
        fflush(stream);
    }
}

void Report(const wchar_t *text)
{
    WriteLine(stderr, text);
}

void ReportFailure(const wchar_t *text)
{
    failed = true;
    Report(text);
}

bool AnyFailure()
{
    return failed;
}

void Announce(const wchar_t *text)
{
    WriteLine(stdout, text);
}

void SetStatus(bool failure, const wchar_t *what, const wchar_t *path, const wchar_t *why)
{
    // A status longer than the buffer is cut short by swprintf.
    if (why != NULL)
        swprintf(status, sizeof status / sizeof status[0], L"%ls %ls: %ls", what, path, why);
    else
        swprintf(status, sizeof status / sizeof status[0], L"%ls %ls", what, path);
    if (failure)
        ReportFailure(status);
    // Before the main window exists, the status is only kept; once it does, the window repaints to
    // show it.
    if (host.mainWindow != NULL)
        InvalidateRect(host.mainWindow, NULL, TRUE);
}

// Lua's messages are in the ANSI code page.
void ReportScriptError()
{
    // An empty error leaves the remembered one in place. A script that fails, then runs well, then
    // fails the same way again is therefore not reported a second time.
    if (scriptResult.error[0] == '\0' || strcmp(scriptResult.error, reportedScriptError) == 0)
        return;
    snprintf(reportedScriptError, sizeof reportedScriptError, "%s", scriptResult.error);
    static wchar_t error[kScriptErrorSize];
    static wchar_t text[kScriptErrorSize + kPathSize + 64];
    if (MultiByteToWideChar(CP_ACP, 0, scriptResult.error, -1, error, kScriptErrorSize) == 0)
        error[0] = L'\0';
    // No run yet means the error came from loading the script.
    if (scriptResult.runs == 0)
        swprintf(text, sizeof text / sizeof text[0], L"the script %ls did not load: %ls", options.script, error);
    else
        swprintf(text, sizeof text / sizeof text[0], L"the script %ls failed on frame %d: %ls", options.script,
                 (int)scriptResult.frame, error);
    ReportFailure(text);
}

void PaintStatus(HDC dc, int top, const wchar_t *saveTarget)
{
    enum { kLines = 6, kLineSize = kPathSize + 64 };
    static wchar_t lines[kLines][kLineSize];
    // Every line is built again on each paint, from the options and the latest status.
    swprintf(lines[0], kLineSize, L"plug-in: %ls", options.plugin);
    if (ScriptRuntimeBound())
        swprintf(lines[1], kLineSize, L"Lua: %hs, %ls", ScriptRuntimeName(), options.lua);
    else
        swprintf(lines[1], kLineSize, L"Lua: none at %ls, scripts are off", options.lua);
    swprintf(lines[2], kLineSize, L"script: %ls", options.script);
    swprintf(lines[3], kLineSize, L"File > Save writes: %ls",
             saveTarget[0] != L'\0' ? saveTarget : L"(asks for a file)");
    swprintf(lines[4], kLineSize, L"saved on exit to: %ls",
             options.saveOnExit[0] != L'\0' ? options.saveOnExit : L"(nowhere)");
    swprintf(lines[5], kLineSize, L"%ls", status);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < kLines; i++)
        TextOutW(dc, 8, top + 18 * i, lines[i], (int)wcslen(lines[i]));
    SelectObject(dc, oldFont);
}
