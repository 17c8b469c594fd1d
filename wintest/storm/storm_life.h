// One life of the plug-in in this process: steps applied to the plug-in and
// to the storm's model (storm_apply.cpp), then every observable checked
// against the model (storm_checks.cpp), step after step (storm_life.cpp).
#ifndef RIVO_STORM_LIFE_H
#define RIVO_STORM_LIFE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "storm_host.h"
#include "storm_model.h"
#include "storm_steps.h"

namespace storm {

struct Failure {
    std::string what;   // the check, one word: what a shorter sequence must keep failing
    std::string detail;
};

struct Life {
    Model model;
    Phase phase = Phase::BeforeStartUp;
    std::vector<Step> steps;
    int64_t running = 0;     // steps while running
    bool ink = false;        // the pen and brush exist
    bool menu = false;       // the help menu is attached to the host's window
    int32_t gdiBaseline = -2, userBaseline = -2;
    bool hasFailed = false;
    Failure failure;
    // What the life got up to, so that a passing run says what it covered.
    int64_t added = 0, deleted = 0, dragged = 0, heldAtAnEnd = 0, fullRefused = 0, loads = 0;
    int64_t platformPaints = 0;  // paints the window system added beyond what a step asked for
    int64_t stillWaiting = 0;    // steps after which the editor waited for a paint all the same
    std::string firstWaiting;
};

// Records the life's first failure; later ones are left out.
void Fail(Life *life, const char *what, const std::string &detail);

// What a step must do beyond what the model shows.
struct Expect {
    int64_t ones = 0;  // forwarded messages the plug-in must answer with 1
    bool actsOnWindows = false;  // a start-up, or the shut-down of a running plug-in
};

// What the counters read before a step, so that the checks see what the step
// itself did.
struct Before {
    Counters counters;
    int32_t strayCalls;
    int32_t windowCalls;
    int64_t invalidations;
    int64_t paintsBegun;
    int64_t modelInvalidations;
};

// Does what the step says to the plug-in and the same to the model.
void Apply(Life *life, const Step &step, Expect *expect);

// Every check after a step; the first that fails is the life's failure.
void Check(Life *life, const Step &step, const Expect &expect, const Before &before);

// One life: a few host calls before start-up, the start-up, running steps
// until the count or the time is up, the shut-down and what arrives after.
// 0 when it passes, 1 when a check failed.
int RunLife(int64_t index, int64_t runningSteps, double deadline);

// The steps of a list, as a life would run them; 0 or 1 as RunLife.
int RunReplay(const std::vector<Step> &steps);

}  // namespace storm

#endif
