// The preview's command line: the options it takes, and every rule about the
// files named there. A wrong option or file is refused before any window
// opens, with a message that names it and why, and nothing is written: the
// preview treats a user's files and typos as carefully as cp does.
#ifndef RIVO_HOST_OPTIONS_H
#define RIVO_HOST_OPTIONS_H

#include <windows.h>

#include "file_rules.h"

enum { kRefusalSize = 3 * kPathSize };

struct PreviewOptions {
    wchar_t plugin[kPathSize];
    wchar_t lua[kPathSize];
    wchar_t script[kPathSize];
    wchar_t output[kPathSize];
    wchar_t open[kPathSize];
    wchar_t saveOnExit[kPathSize];
    wchar_t picture[kPathSize];  // --screenshot; empty: none
    bool openIfPresent;          // --project: a missing file is a new project
    bool luaGiven;               // --lua: a runtime that does not bind is a failure
    bool exitWhenIdle;
    bool help;
};

extern PreviewOptions options;

// What --help prints: every option the program takes.
extern const char kPreviewHelp[];

// Reads the program's command line into options, with the defaults beside
// the program. False, with why in refusal, for an unknown option, an option
// without its value, or options that contradict each other.
bool ReadOptions(wchar_t *refusal);

// Checks every file the options name, by the rules of file_rules.h: a
// script there to read; blocks to open that are whole blocks; blocks to save
// to that are blocks or new files in a folder that exists; an output and a
// picture that are new files or earlier ones of the preview's own, and none
// of the files it reads. False, with why in refusal, naming the option and
// the file.
bool CheckOptionFiles(wchar_t *refusal);

#endif
