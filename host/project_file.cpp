/*
 * Opens and saves the project file through the checks of file_rules.h and the plug-in's project
 * callbacks, with one static buffer of kBlockSize bytes shared by both ways. Saving asks the
 * plug-in twice, first for the size and then for the bytes, and writes through a temporary file
 * beside the target.
 */
#include "project_file.h"

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include <windows.h>

#include "host.h"
#include "replace_file.h"

static unsigned char block[kBlockSize];

static void SetWhy(wchar_t *why, const wchar_t *text)
{
    swprintf(why, kProjectWhySize, L"%ls", text);
}

bool OpenProjectFile(const wchar_t *path, wchar_t *why)
{
    if (!ReadBlockToOpen(path, block, why))
        return false;
    HostLoadProject(block, kBlockSize);
    return true;
}

bool SaveProjectFile(const wchar_t *path, wchar_t *why)
{
    if (!CheckBlockToReplace(path, why))
        return false;
    // The file gets the plug-in's block as it hands it over, and only a
    // block of the layout the preview reads back.
    int32_t size = 0;
    // The first call, with no buffer, only asks for the size. The second call is made only once
    // the plug-in has said its block is kBlockSize bytes, the size of the buffer it fills.
    if (HostSaveProject(NULL, &size) == 0 || size != kBlockSize) {
        swprintf(why, kProjectWhySize, L"the plug-in gives no project block of %d bytes", (int)kBlockSize);
        return false;
    }
    if (HostSaveProject(block, &size) == 0) {
        SetWhy(why, L"the plug-in gave no project block");
        return false;
    }
    static wchar_t temporary[kTemporaryPathSize];
    FILE *file = OpenTemporaryBeside(path, temporary);
    if (file == NULL) {
        SetWhy(why, L"no file can be made in its folder");
        return false;
    }
    bool written = fwrite(block, 1, kBlockSize, file) == kBlockSize;
    // On a failed write or rename, ReplaceWithTemporary has already closed and removed the
    // temporary file.
    if (!ReplaceWithTemporary(file, written, temporary, path)) {
        SetWhy(why, L"writing it failed; the file is as it was");
        return false;
    }
    return true;
}
