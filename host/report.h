// What the preview tells its user: every failure once, as a line
// "rivo_host: ..." on stderr in UTF-8 and in the main window's status line;
// what it did where someone asks for it, on stdout; and whether anything
// failed, for the exit status.
#ifndef RIVO_HOST_REPORT_H
#define RIVO_HOST_REPORT_H

#include <windows.h>

// A line to stderr, to the terminal the program was started from.
void Report(const wchar_t *text);

// A failure: written out and remembered for the exit status.
void ReportFailure(const wchar_t *text);

// Whether any failure was reported.
bool AnyFailure();

// A line to stdout: not a failure, an answer for whoever asked.
void Announce(const wchar_t *text);

// The latest file operation, "what path" or "what path: why", shown in the
// main window; a failure is reported too.
void SetStatus(bool failure, const wchar_t *what, const wchar_t *path, const wchar_t *why = NULL);

// The script's error from its latest run, reported once: a script that
// fails on every frame fails the same way each time.
void ReportScriptError();

// Below the main window's frame count: which files the preview uses, and the
// latest file operation. saveTarget is where File > Save writes; may be
// empty.
void PaintStatus(HDC dc, int top, const wchar_t *saveTarget);

#endif
