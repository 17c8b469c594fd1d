// A picture of the preview's windows, as a PNG file: what run.sh leaves
// behind when there is no display to look at, and what a user asks for with
// --screenshot.
#ifndef RIVO_HOST_PICTURE_H
#define RIVO_HOST_PICTURE_H

#include <windows.h>

// Writes the smallest rectangle of the screen that holds the windows, each
// as it has painted itself (its frame and title too) at its place, black
// around them, to path as an RGB PNG. Replaces the file whole, through a
// new file beside it. False when it cannot.
bool WritePicture(const HWND *windows, int count, const wchar_t *path);

#endif
