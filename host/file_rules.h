// What the preview knows of the files it is given, in one place: where a
// path stands, whether two paths name one file, and whether a file is a
// project block or an earlier file of the preview's own that it may replace.
// Everything here only reads; a user's file is precious, so a file is taken
// for one of the preview's kinds only when its bytes show it.
#ifndef RIVO_HOST_FILE_RULES_H
#define RIVO_HOST_FILE_RULES_H

#include <windows.h>

// Room for a path, and for why a file cannot be used, in words for the user.
enum { kPathSize = MAX_PATH * 2, kWhySize = 200 };

// Copies a path, cut to kPathSize - 1 characters.
void CopyPath(wchar_t *to, const wchar_t *from);

// Where a path stands: nothing there (in a folder that exists), no such
// folder, a folder, a file, or unknown (no access, a bad name).
enum PathKind { kPathFree, kPathNoFolder, kPathFolder, kPathFile, kPathUnknown };
PathKind InspectPath(const wchar_t *path);

// Two names of one file: the same full path (Windows paths ignore case), or
// the same file reached by two paths.
bool SameFile(const wchar_t *one, const wchar_t *other);

// True when path is a file that opens for reading; otherwise why not.
bool CheckFileToRead(const wchar_t *path, wchar_t *why);

// --- Project blocks ------------------------------------------------------------
//
// The block the plug-in hands to the host: 64 records of 132 bytes, graph 1
// (index 0) first, nothing before, between or after them. A record is 32
// point slots, each x then y as signed 16-bit integers, and then the number
// of points in use as a signed 32-bit integer, all little-endian. The points
// in use, 2 to 32, run from x = 0 to x = 511 with x strictly increasing and
// y in 0..255; the slots after them are stale and may hold anything.
enum { kBlockGraphs = 64, kBlockSlots = 32, kBlockRecordSize = 4 * kBlockSlots + 4,
       kBlockSize = kBlockGraphs * kBlockRecordSize };

// Reads path into block (kBlockSize bytes) when it is a whole project block:
// the bytes judged are the bytes handed over. Otherwise false, with why: the
// size, or the first record that is wrong and how, the record counted from 1
// as the editor's title counts graphs, with its index beside it ("graph 4 of
// 64 (index 3) has 0 points, not 2 to 32").
bool ReadBlockToOpen(const wchar_t *path, unsigned char *block, wchar_t *why);

// True when path is a whole project block; otherwise why not.
bool CheckBlockToOpen(const wchar_t *path, wchar_t *why);

// True when a block may be written to path: it is a whole project block, or
// there is no file yet in a folder that exists. Otherwise why not.
bool CheckBlockToReplace(const wchar_t *path, wchar_t *why);

// --- The preview's own files ------------------------------------------------

// What the preview writes whole, again and again, and what an earlier one
// begins with: an output of the script ("runtime ", or "frame " from before
// the runtime was named), or a PNG picture.
enum OwnFile { kOwnOutput, kOwnPicture };

// True when path may be written as that kind: no file yet in a folder that
// exists, an empty file, or an earlier one of that kind. Anything else is
// someone's file: false, with why.
bool CheckOwnFileToReplace(const wchar_t *path, OwnFile kind, wchar_t *why);

#endif
