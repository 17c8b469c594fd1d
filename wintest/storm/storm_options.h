// What this run of the storm was asked to do, from its command line, and the
// few facts every part of it shares: where the program and the plug-in are,
// and the clock its deadlines use.
#ifndef RIVO_STORM_OPTIONS_H
#define RIVO_STORM_OPTIONS_H

#include <stdint.h>

#include <string>

namespace storm {

struct Options {
    uint64_t seed = 0;
    bool seedGiven = false;
    int64_t steps = 20000;        // running steps over all lives
    int64_t lifeSteps = 250000;   // running steps in one life at most
    double seconds = 0;           // 0: no time limit
    int64_t life = -1;            // run this life here
    std::string replay;           // run these steps here
    std::string result;           // where a child leaves its verdict
    std::string crashFile;        // where a failing child leaves its steps
    std::string plugin;
    double shrinkSeconds = 240;
    double hangSeconds = 120;
    int tail = 300;               // steps after the shut-down
};
extern Options options;

// This program, which lives and replays run again.
extern std::string programPath;

// Seconds on a steady clock.
double Now();

// The plug-in file: --plugin, or the one beside the program.
std::string PluginPathNarrow();

// A path of the command line (the ANSI code page) for the wide functions.
std::wstring Wide(const std::string &text);

}  // namespace storm

#endif
