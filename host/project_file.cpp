#include "project_file.h"

#include <stdio.h>
#include <wchar.h>

#include <windows.h>

#include "host.h"
#include "replace_file.h"

// Larger than any block a plug-in hands over; a file larger than this is
// not a block whatever the plug-in says.
enum { kMaxBlockSize = 64 * 1024 };

static unsigned char block[kMaxBlockSize];

// The size the plug-in's size query gives, or -1 when it gives none that
// fits.
static int32_t BlockSize()
{
    int32_t size = 0;
    if (HostSaveProject(NULL, &size) == 0 || size <= 0 || size > kMaxBlockSize)
        return -1;
    return size;
}

static void SetWhy(wchar_t *why, const wchar_t *text)
{
    swprintf(why, kProjectWhySize, L"%ls", text);
}

// Where the file stands: whether it is there, a folder, and its size.
enum FileKind { kFileMissing, kFolderMissing, kFileFolder, kFileRegular, kFileUnknown };

static FileKind Inspect(const wchar_t *path, long long *size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return kFileMissing;
        if (error == ERROR_PATH_NOT_FOUND)
            return kFolderMissing;
        return kFileUnknown;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return kFileFolder;
    *size = (long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
    return kFileRegular;
}

// A regular file of exactly the block's size, or why not.
static bool IsWholeBlock(long long size, wchar_t *why)
{
    int32_t blockSize = BlockSize();
    if (blockSize < 0) {
        SetWhy(why, L"the plug-in gives no size for its project block");
        return false;
    }
    if (size != blockSize) {
        swprintf(why, kProjectWhySize, L"not a project block (%.0f bytes; a project block is %d)", (double)size,
                 (int)blockSize);
        return false;
    }
    return true;
}

// Whether path may be read as a block (toReplace false) or written over
// with one (toReplace true); a file that is not there yet may be written.
static bool CheckBlock(const wchar_t *path, bool toReplace, wchar_t *why)
{
    long long size = 0;
    switch (Inspect(path, &size)) {
    case kFileMissing:
        if (toReplace)
            return true;
        SetWhy(why, L"no such file");
        return false;
    case kFolderMissing:
        SetWhy(why, toReplace ? L"its folder does not exist" : L"no such file");
        return false;
    case kFileFolder:
        SetWhy(why, L"a folder, not a project block");
        return false;
    case kFileUnknown:
        SetWhy(why, L"cannot be read");
        return false;
    case kFileRegular:
        break;
    }
    // Only a block of this plug-in's is replaced: anything else there is
    // someone's file.
    return IsWholeBlock(size, why);
}

bool CheckBlockToOpen(const wchar_t *path, wchar_t *why)
{
    return CheckBlock(path, false, why);
}

bool CheckBlockToReplace(const wchar_t *path, wchar_t *why)
{
    return CheckBlock(path, true, why);
}

bool OpenProjectFile(const wchar_t *path, wchar_t *why)
{
    if (!CheckBlockToOpen(path, why))
        return false;
    FILE *file = _wfopen(path, L"rb");
    if (file == NULL) {
        SetWhy(why, L"cannot be read");
        return false;
    }
    size_t size = fread(block, 1, sizeof block, file);
    bool whole = fgetc(file) == EOF && !ferror(file);
    fclose(file);
    // Checked again on the bytes read: the file may have changed meanwhile.
    if (!whole || (int32_t)size != BlockSize()) {
        SetWhy(why, whole ? L"not a project block (its size changed while it was read)" : L"cannot be read");
        return false;
    }
    HostLoadProject(block, (int32_t)size);
    return true;
}

bool SaveProjectFile(const wchar_t *path, wchar_t *why)
{
    if (!CheckBlockToReplace(path, why))
        return false;
    int32_t size = BlockSize();
    if (size < 0 || HostSaveProject(block, &size) == 0) {
        SetWhy(why, L"the plug-in gave no project block");
        return false;
    }
    static wchar_t temporary[kTemporaryPathSize];
    FILE *file = OpenTemporaryBeside(path, temporary);
    if (file == NULL) {
        SetWhy(why, L"no file can be made in its folder");
        return false;
    }
    bool written = fwrite(block, 1, (size_t)size, file) == (size_t)size;
    if (!ReplaceWithTemporary(file, written, temporary, path)) {
        SetWhy(why, L"writing it failed; the file is as it was");
        return false;
    }
    return true;
}
