#include "replace_file.h"

#include <wchar.h>

#include <windows.h>

FILE *OpenTemporaryBeside(const wchar_t *path, wchar_t *temporary)
{
    // A name no file has yet, made by this process alone: CREATE_NEW fails
    // on any file there, so nobody's file is taken over.
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        swprintf(temporary, kTemporaryPathSize, L"%ls.%lu-%u.partial", path, GetCurrentProcessId(), attempt);
        HANDLE handle = CreateFileW(temporary, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            FILE *file = _wfopen(temporary, L"wb");
            if (file == NULL)
                DeleteFileW(temporary);
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return NULL;
    }
    return NULL;
}

bool ReplaceWithTemporary(FILE *file, bool written, const wchar_t *temporary, const wchar_t *path)
{
    written = fclose(file) == 0 && written;
    if (written && MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    DeleteFileW(temporary);
    return false;
}
