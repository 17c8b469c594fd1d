// The File menu's dialogs: the system's dialogs that ask for a project block
// to open or a file to save it to.
#ifndef RIVO_HOST_FILE_DIALOG_H
#define RIVO_HOST_FILE_DIALOG_H

#include <windows.h>

// Asks, over owner, for a file to open (it must exist) or to save to (an
// existing one only after the user confirms). path, of kPathSize, holds the
// file proposed and receives the choice. False when the user cancels.
bool AskForProjectFile(HWND owner, bool saving, wchar_t *path);

#endif
