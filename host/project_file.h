// The project block kept in a file of its own, so that the preview keeps the
// graphs between runs: the file holds exactly the bytes the plug-in's project
// callbacks hand over, nothing before or after them.
//
// A user's file is precious: the preview reads only a file that is a whole
// block and replaces only such a file or none (file_rules.h tells), so that
// a wrong path can never cost anything but a message.
#ifndef RIVO_HOST_PROJECT_FILE_H
#define RIVO_HOST_PROJECT_FILE_H

#include "file_rules.h"

// Room for why a block cannot be opened or saved.
enum { kProjectWhySize = kWhySize };

// Reads the file when it is a whole project block (ReadBlockToOpen) and
// gives those bytes to the plug-in's project-load callback. False, with why,
// when it cannot.
bool OpenProjectFile(const wchar_t *path, wchar_t *why);

// Checks the file as CheckBlockToReplace does, asks the plug-in's
// project-save callback for the block and replaces the file with it whole,
// through a new file beside it and a rename: a failed save leaves the old
// file as it was. False, with why, when it cannot.
bool SaveProjectFile(const wchar_t *path, wchar_t *why);

#endif
