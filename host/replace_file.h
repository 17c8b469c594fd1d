// A file the preview writes is replaced whole, never left half written: the
// new contents go to a new file beside it, which a rename then puts in its
// place. A failed write leaves the old file as it was.
#ifndef RIVO_HOST_REPLACE_FILE_H
#define RIVO_HOST_REPLACE_FILE_H

#include <stdio.h>

// Room for a temporary file's path: the path and a suffix.
enum { kTemporaryPathSize = 2 * 260 + 32 };

// A new, empty file beside path, of a name no other file has, open for
// writing. NULL when the folder takes no new file.
FILE *OpenTemporaryBeside(const wchar_t *path, wchar_t *temporary);

// Closes the temporary file and renames it over path; removes it instead
// when it was not written whole or the rename fails, and returns false.
bool ReplaceWithTemporary(FILE *file, bool written, const wchar_t *temporary, const wchar_t *path);

#endif
