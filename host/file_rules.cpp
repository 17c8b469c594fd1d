/*
 * Decides what the preview may do with a path, and only ever reads files, never writes them.
 * InspectPath sorts a path by its attributes, or by the error when it has none, and the file
 * checks build on it; ReadBlockFile makes the same attribute call itself so that it gets the size
 * too. A block is judged in order: its size, then a read of exactly kBlockSize bytes, then
 * IsProjectBlock passing each record through IsGraphRecord. Every refusal leaves a reason for the
 * user in why, and the block checks share the static buffer checked for bytes they throw away.
 */
#include "file_rules.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

void CopyPath(wchar_t *to, const wchar_t *from)
{
    // wcsncpy adds no terminator when from is kPathSize - 1 characters or longer, so the last slot
    // is ended by hand.
    wcsncpy(to, from, kPathSize - 1);
    to[kPathSize - 1] = L'\0';
}

static void SetWhy(wchar_t *why, const wchar_t *text)
{
    swprintf(why, kWhySize, L"%ls", text);
}

PathKind InspectPath(const wchar_t *path)
{
    // Only the error of a failed attribute call tells a missing file from a missing folder:
    // ERROR_FILE_NOT_FOUND means the last name is absent, and ERROR_PATH_NOT_FOUND means a folder
    // before it is.
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return kPathFree;
        return error == ERROR_PATH_NOT_FOUND ? kPathNoFolder : kPathUnknown;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? kPathFolder : kPathFile;
}

bool SameFile(const wchar_t *one, const wchar_t *other)
{
    static wchar_t fullOne[kPathSize], fullOther[kPathSize];
    // When either name cannot be made full, the names are compared as given, ignoring case.
    if (GetFullPathNameW(one, kPathSize, fullOne, NULL) == 0 ||
        GetFullPathNameW(other, kPathSize, fullOther, NULL) == 0)
        return _wcsicmp(one, other) == 0;
    if (_wcsicmp(fullOne, fullOther) == 0)
        return true;
    // Different full paths can still reach one file, for example through a hard link, so the
    // system is asked for each file's identity.
    HANDLE files[2];
    BY_HANDLE_FILE_INFORMATION info[2];
    const wchar_t *paths[2] = {fullOne, fullOther};
    bool same = true;
    for (int i = 0; i < 2; i++) {
        // Access 0 gives a handle for queries only, the share flags let it open while others hold
        // the file, and FILE_FLAG_BACKUP_SEMANTICS lets a folder open too.
        files[i] = CreateFileW(paths[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
        // Once same is false, later information is not fetched, but each handle is still opened so
        // that the loop below closes it.
        same = same && files[i] != INVALID_HANDLE_VALUE && GetFileInformationByHandle(files[i], &info[i]);
    }
    // One file is one volume serial number plus one 64-bit file index, stored in two halves.
    same = same && info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
    for (int i = 0; i < 2; i++) {
        if (files[i] != INVALID_HANDLE_VALUE)
            CloseHandle(files[i]);
    }
    return same;
}

bool CheckFileToRead(const wchar_t *path, wchar_t *why)
{
    switch (InspectPath(path)) {
    case kPathFile: {
        FILE *file = _wfopen(path, L"rb");
        if (file != NULL) {
            fclose(file);
            return true;
        }
        break;
    }
    case kPathFree:
    case kPathNoFolder:
        SetWhy(why, L"no such file");
        return false;
    case kPathFolder:
        SetWhy(why, L"a folder, not a file");
        return false;
    case kPathUnknown:
        break;
    }
    // Reached by an existing file that will not open, and by a path of unknown kind.
    SetWhy(why, L"cannot be read");
    return false;
}

// --- Project blocks ------------------------------------------------------------

static int ReadInt16(const unsigned char *bytes)
{
    // Little-endian: bytes 0x34 then 0x12 give 4660, and bytes 0xFF, 0xFF give 0xFFFF, which the
    // int16_t cast makes -1.
    return (int16_t)(uint16_t)(bytes[0] | bytes[1] << 8);
}

static long ReadInt32(const unsigned char *bytes)
{
    return (int32_t)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                     (uint32_t)bytes[3] << 24);
}

// Whether one record holds a graph; otherwise why not, after the words
// naming the record.
static bool IsGraphRecord(const unsigned char *record, wchar_t *why, size_t room)
{
    // The count follows the 32 slots of 4 bytes each, at offset 128 of the 132-byte record.
    long count = ReadInt32(record + 4 * kBlockSlots);
    if (count < 2 || count > kBlockSlots) {
        swprintf(why, room, L" has %ld points, not 2 to %d", count, (int)kBlockSlots);
        return false;
    }
    int previousX = 0;
    for (int k = 0; k < count; k++) {
        int x = ReadInt16(record + 4 * k), y = ReadInt16(record + 4 * k + 2);
        // Tested before the range, so a negative first x is reported as off the left edge.
        if (k == 0 && x != 0) {
            swprintf(why, room, L": point 1 of %ld at x = %d, not at the left edge x = 0", count, x);
            return false;
        }
        if (x < 0 || x > 511) {
            swprintf(why, room, L": point %d of %ld at x = %d, not in 0 to 511", k + 1, count, x);
            return false;
        }
        if (k > 0 && x <= previousX) {
            swprintf(why, room, L": point %d of %ld at x = %d, not right of point %d at x = %d", k + 1, count, x, k,
                     previousX);
            return false;
        }
        if (y < 0 || y > 255) {
            swprintf(why, room, L": point %d of %ld at y = %d, not in 0 to 255", k + 1, count, y);
            return false;
        }
        previousX = x;
    }
    // The smallest graph that passes has 2 points, at x = 0 and x = 511; points at 0, 300 and 400
    // fail here with x = 400.
    if (previousX != 511) {
        swprintf(why, room, L": its last point, %ld of %ld, at x = %d, not at the right edge x = 511", count, count,
                 previousX);
        return false;
    }
    return true;
}

static bool HasBlockSize(long long size, wchar_t *why)
{
    if (size == kBlockSize)
        return true;
    swprintf(why, kWhySize, L"not a project block (%.0f bytes; a project block is %d)", (double)size,
             (int)kBlockSize);
    return false;
}

// True when the bytes are a whole block whose every record holds a graph;
// otherwise why not: the size, or the first record that is wrong, counted
// from 1 as the editor's title counts graphs, with its index beside it.
static bool IsProjectBlock(const unsigned char *bytes, long long size, wchar_t *why)
{
    if (!HasBlockSize(size, why))
        return false;
    for (int g = 0; g < kBlockGraphs; g++) {
        // named counts the prefix's characters, so IsGraphRecord appends its reason right after
        // it, in the room left: for index 3 this gives "not a project block: graph 4 of 64 (index
        // 3) has 0 points, not 2 to 32".
        int named = swprintf(why, kWhySize, L"not a project block: graph %d of %d (index %d)", g + 1,
                             (int)kBlockGraphs, g);
        if (!IsGraphRecord(bytes + kBlockRecordSize * g, why + named, kWhySize - named))
            return false;
    }
    return true;
}

// Where a block file stands: read whole into block and judged a block; no
// file there yet, in a folder that exists; no such folder; or refused, with
// why.
enum BlockFile { kBlockRead, kBlockNone, kBlockNoFolder, kBlockRefused };

static BlockFile ReadBlockFile(const wchar_t *path, unsigned char *block, wchar_t *why)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return kBlockNone;
        if (error == ERROR_PATH_NOT_FOUND)
            return kBlockNoFolder;
        SetWhy(why, L"cannot be read");
        return kBlockRefused;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        SetWhy(why, L"a folder, not a project block");
        return kBlockRefused;
    }
    // The size first, so that a file of another size is refused unread.
    if (!HasBlockSize((long long)data.nFileSizeHigh << 32 | data.nFileSizeLow, why))
        return kBlockRefused;
    FILE *file = _wfopen(path, L"rb");
    if (file == NULL) {
        SetWhy(why, L"cannot be read");
        return kBlockRefused;
    }
    size_t size = fread(block, 1, kBlockSize, file);
    // A further character must be end of file, with no read error, for the file to count as whole;
    // a file that grew after its size was taken fails here.
    bool whole = fgetc(file) == EOF && !ferror(file);
    fclose(file);
    if (!whole || size != kBlockSize) {
        // A clean end with too few bytes means the file shrank after its size was taken.
        SetWhy(why, whole ? L"not a project block (its size changed while it was read)" : L"cannot be read");
        return kBlockRefused;
    }
    // The bytes read are the ones judged, and the ones a caller uses: the
    // file may have changed since its size was looked at.
    return IsProjectBlock(block, kBlockSize, why) ? kBlockRead : kBlockRefused;
}

bool ReadBlockToOpen(const wchar_t *path, unsigned char *block, wchar_t *why)
{
    switch (ReadBlockFile(path, block, why)) {
    case kBlockRead:
        return true;
    // A missing file and a missing folder both mean no such file for a block that is to be opened.
    case kBlockNone:
    case kBlockNoFolder:
        SetWhy(why, L"no such file");
        return false;
    case kBlockRefused:
        break;
    }
    return false;
}

// One block's room for the checks alone: what they read is not kept.
static unsigned char checked[kBlockSize];

bool CheckBlockToOpen(const wchar_t *path, wchar_t *why)
{
    return ReadBlockToOpen(path, checked, why);
}

bool CheckBlockToReplace(const wchar_t *path, wchar_t *why)
{
    // With no file yet, the block will be written new; a file that is already there must itself be
    // a whole block.
    switch (ReadBlockFile(path, checked, why)) {
    case kBlockRead:
    case kBlockNone:
        return true;
    case kBlockNoFolder:
        SetWhy(why, L"its folder does not exist");
        return false;
    case kBlockRefused:
        break;
    }
    return false;
}

// --- The preview's own files ------------------------------------------------

bool CheckOwnFileToReplace(const wchar_t *path, OwnFile kind, wchar_t *why)
{
    switch (InspectPath(path)) {
    case kPathFree:
        return true;
    case kPathNoFolder:
        SetWhy(why, L"its folder does not exist");
        return false;
    case kPathFolder:
        SetWhy(why, L"a folder, not a file");
        return false;
    case kPathUnknown:
        SetWhy(why, L"cannot be read");
        return false;
    case kPathFile:
        break;
    }
    // Sixteen bytes hold the longest start, which is eight bytes long.
    char start[16] = {};
    FILE *file = _wfopen(path, L"rb");
    if (file == NULL) {
        SetWhy(why, L"cannot be read");
        return false;
    }
    size_t size = fread(start, 1, sizeof start, file);
    fclose(file);
    // An empty file holds nothing to lose.
    if (size == 0)
        return true;
    // NULL ends each list; the picture start is the PNG signature.
    static const char *const kOutputStarts[] = {"runtime ", "frame ", NULL};
    static const char *const kPictureStarts[] = {"\x89PNG\r\n\x1a\n", NULL};
    const char *const *starts = kind == kOwnOutput ? kOutputStarts : kPictureStarts;
    // A file shorter than a start is none of the preview's, whatever its
    // first bytes: a start is compared whole.
    for (int i = 0; starts[i] != NULL; i++) {
        size_t length = strlen(starts[i]);
        if (size >= length && memcmp(start, starts[i], length) == 0)
            return true;
    }
    SetWhy(why, kind == kOwnOutput ? L"not an earlier output of the script; left as it is"
                                   : L"not a PNG picture; left as it is");
    return false;
}
