// The preview's second window: what the script read on the latest frame,
// a plot of the numbers it returned or its function gave (left to right, 0
// at the bottom, 1 at the top, on the editor's 512 x 256 scale, widened for
// numbers beyond), each of them as a grey in a band below, and its other
// results or error.
#ifndef RIVO_HOST_SCRIPT_WINDOW_H
#define RIVO_HOST_SCRIPT_WINDOW_H

#include <windows.h>

// Registers the class and shows the window, owned by owner, below the
// plug-in window, titled "Script: " and the script file's name.
HWND CreateScriptWindow(HINSTANCE instance, HWND owner, const wchar_t *scriptPath);

// What the window shows besides the plot when there is nothing to run.
void SetScriptWindowNote(const char *note);

#endif
