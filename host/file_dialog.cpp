/*
 * Fills one OPENFILENAMEW and shows the system's open or save dialog; the name already in path is
 * proposed, and the user's choice is written back into it.
 */
#include "file_dialog.h"

#include <commdlg.h>

#include "options.h"

bool AskForProjectFile(HWND owner, bool saving, wchar_t *path)
{
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Project blocks (*.block)\0*.block\0All files\0*.*\0";
    dialog.lpstrFile = path;
    // nMaxFile counts characters, so path must hold kPathSize of them.
    dialog.nMaxFile = kPathSize;
    dialog.lpstrDefExt = L"block";
    if (saving) {
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        return GetSaveFileNameW(&dialog) != FALSE;
    }
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    return GetOpenFileNameW(&dialog) != FALSE;
}
