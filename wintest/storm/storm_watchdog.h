// Hangs and crashes in a life or a replay: a watchdog thread that ends a step
// which does not return, a handler for an exception nothing caught, and the
// verdict either leaves for the supervisor, with the steps run so far.
#ifndef RIVO_STORM_WATCHDOG_H
#define RIVO_STORM_WATCHDOG_H

#include <stdint.h>

#include <string>
#include <vector>

#include "storm_steps.h"

namespace storm {

// The steps of the life or replay in this process, and how many of them ran
// with the plug-in running: what a verdict reports and a failure leaves for
// shrinking.
void WatchSteps(const std::vector<Step> *steps, const int64_t *running);

// Every step begins with a heartbeat; a step that has none after it for
// --hang-seconds is a hang.
void Heartbeat();

// An exception nothing caught ends the process as a crash, with no dialog.
void CatchCrashes();
void StartWatchdog();

// The verdict for the supervisor, in the --result file: "pass" or the failed
// check's name, the step counts and a line of detail.
void LeaveResult(const char *verdict, const std::string &detail);

// The steps so far, into the --crash-file, for the supervisor to shrink.
void SaveStepsForShrinking();

}  // namespace storm

#endif
