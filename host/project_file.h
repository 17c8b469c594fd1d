// The project block kept in a file of its own, so that the preview keeps the
// graphs between runs: the file holds exactly the bytes the plug-in's project
// callbacks hand over, nothing before or after them.
//
// A user's file is precious: the preview reads only a file that is a whole
// block and replaces only such a file or none, so that a wrong path can never
// cost anything but a message.
#ifndef RIVO_HOST_PROJECT_FILE_H
#define RIVO_HOST_PROJECT_FILE_H

// Room for why a file cannot be used, in words for the user.
enum { kProjectWhySize = 160 };

// True when path is a whole project block (as long as the plug-in's size
// query says); otherwise why not: not found, a folder, unreadable, or its
// size.
bool CheckBlockToOpen(const wchar_t *path, wchar_t *why);

// True when a save may write to path: it is a whole project block, or there
// is no file yet in a folder that exists. Otherwise why not.
bool CheckBlockToReplace(const wchar_t *path, wchar_t *why);

// Checks the file as CheckBlockToOpen does, then gives its bytes to the
// plug-in's project-load callback. False, with why, when it cannot.
bool OpenProjectFile(const wchar_t *path, wchar_t *why);

// Checks the file as CheckBlockToReplace does, asks the plug-in's
// project-save callback for the block and replaces the file with it whole,
// through a new file beside it and a rename: a failed save leaves the old
// file as it was. False, with why, when it cannot.
bool SaveProjectFile(const wchar_t *path, wchar_t *why);

#endif
