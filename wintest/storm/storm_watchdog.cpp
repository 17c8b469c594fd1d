/*
 * A watchdog thread and a crash handler watch the thread that runs the steps, through state set up
 * with WatchSteps and Heartbeat. The watchdog polls the heartbeat every half second. When it sees
 * a hang, and when an exception nothing caught arrives, the steps are saved, the verdict is
 * written and the process ends with exit code 4 or 3. WatchSteps should come first, or a verdict
 * reports zero counts and no steps are saved.
 */
#include "storm_watchdog.h"

#include <stdio.h>

#include <windows.h>

#include "storm_options.h"

namespace storm {

namespace {

// Only Heartbeat changes it, through an interlocked increment; the watchdog only reads it.
volatile LONG heartbeat;
const std::vector<Step> *watchedSteps;
const int64_t *watchedRunning;

std::string LastStep()
{
    return watchedSteps != NULL && !watchedSteps->empty() ? StepText(watchedSteps->back()) : "";
}

DWORD WINAPI Watchdog(LPVOID)
{
    LONG seen = heartbeat;
    double since = Now();
    for (;;) {
        // With half-second polls, a hang is reported between hangSeconds and about half a second
        // after that.
        Sleep(500);
        if (heartbeat != seen) {
            seen = heartbeat;
            since = Now();
        } else if (Now() - since > options.hangSeconds) {
            std::string last = LastStep();
            // seen is the number of heartbeats, so it numbers the step that has not returned.
            printf("FAIL hang: step %ld (%s) has not returned in %.0f s\n", (long)seen, last.c_str(),
                   options.hangSeconds);
            fflush(stdout);
            SaveStepsForShrinking();
            LeaveResult("hang", "step " + last + " hangs");
            // TerminateProcess runs no destructors, so only what was written before this point
            // survives.
            TerminateProcess(GetCurrentProcess(), 4);
        }
    }
}

LONG WINAPI Crashed(EXCEPTION_POINTERS *exception)
{
    char detail[160];
    snprintf(detail, sizeof detail, "exception 0x%08lx at %p", (unsigned long)exception->ExceptionRecord->ExceptionCode,
             exception->ExceptionRecord->ExceptionAddress);
    std::string last = LastStep();
    printf("FAIL crash: %s in step %s\n", detail, last.c_str());
    fflush(stdout);
    SaveStepsForShrinking();
    LeaveResult("crash", detail);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void WatchSteps(const std::vector<Step> *steps, const int64_t *running)
{
    watchedSteps = steps;
    watchedRunning = running;
}

void Heartbeat()
{
    InterlockedIncrement(&heartbeat);
}

void CatchCrashes()
{
    SetUnhandledExceptionFilter(Crashed);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void StartWatchdog()
{
    CreateThread(NULL, 0, Watchdog, NULL, 0, NULL);
}

void LeaveResult(const char *verdict, const std::string &detail)
{
    if (options.result.empty())
        return;
    FILE *file = fopen(options.result.c_str(), "w");
    if (file == NULL)
        return;
    // The first line holds the verdict and the two counts, and the detail goes on the second,
    // which is the layout RunChild reads.
    fprintf(file, "%s %lld %lld\n%s\n", verdict, watchedSteps != NULL ? (long long)watchedSteps->size() : 0LL,
            watchedRunning != NULL ? (long long)*watchedRunning : 0LL, detail.c_str());
    fclose(file);
}

void SaveStepsForShrinking()
{
    if (watchedSteps != NULL && !options.crashFile.empty())
        WriteSteps(options.crashFile.c_str(), *watchedSteps);
}

}  // namespace storm
