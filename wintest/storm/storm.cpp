// The storm: the real plug-in DLL in the stand-in host, driven by long seeded
// random sequences of what a user, the window system and a host send, with
// every observable checked after every step against the storm's own model.
//
//   rivo_storm [--seed N] [--steps N] [--seconds S] [--life-steps N] [PLUGIN]
//       runs lives of at most --life-steps steps, each in a process of its
//       own (a shut-down cannot be undone in a process), until --steps
//       steps or --seconds have passed. A failing life is cut down to the
//       shortest sequence found that still fails, written to a file.
//   rivo_storm --replay FILE [PLUGIN]    runs the steps listed in FILE.
//
// The lives and the replays run this program again with --life K or
// --replay; --result FILE is where such a run leaves its count and verdict.
//
// The parts: storm_processes (the supervisor), storm_life (one life: its
// steps applied and checked), storm_host (the stand-in host and the
// storm's windows), storm_lua (getvalue read in this process),
// storm_watchdog (hangs and crashes), storm_model and storm_steps.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <windows.h>

#include "plugin_file.h"
#include "storm_host.h"
#include "storm_life.h"
#include "storm_lua.h"
#include "storm_options.h"
#include "storm_processes.h"
#include "storm_watchdog.h"

namespace storm {

Options options;
std::string programPath;

double Now()
{
    static LARGE_INTEGER frequency;
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

std::string PluginPathNarrow()
{
    if (!options.plugin.empty())
        return options.plugin;
    std::string path = programPath;
    size_t slash = path.find_last_of("\\/");
    return path.substr(0, slash + 1) + kPluginFileName;
}

std::wstring Wide(const std::string &text)
{
    wchar_t buffer[MAX_PATH * 2];
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer, MAX_PATH * 2);
    return buffer;
}

}  // namespace storm

using namespace storm;

namespace {

bool ParseOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue) {
            options.seed = strtoull(argv[++i], NULL, 10);
            options.seedGiven = true;
        } else if (arg == "--steps" && hasValue) {
            options.steps = strtoll(argv[++i], NULL, 10);
        } else if (arg == "--life-steps" && hasValue) {
            options.lifeSteps = strtoll(argv[++i], NULL, 10);
        } else if (arg == "--seconds" && hasValue) {
            options.seconds = atof(argv[++i]);
        } else if (arg == "--life" && hasValue) {
            options.life = strtoll(argv[++i], NULL, 10);
        } else if (arg == "--replay" && hasValue) {
            options.replay = argv[++i];
        } else if (arg == "--result" && hasValue) {
            options.result = argv[++i];
        } else if (arg == "--crash-file" && hasValue) {
            options.crashFile = argv[++i];
        } else if (arg == "--plugin" && hasValue) {
            options.plugin = argv[++i];
        } else if (arg == "--shrink-seconds" && hasValue) {
            options.shrinkSeconds = atof(argv[++i]);
        } else if (arg == "--hang-seconds" && hasValue) {
            options.hangSeconds = atof(argv[++i]);
        } else if (arg == "--tail" && hasValue) {
            options.tail = atoi(argv[++i]);
        } else if (arg.rfind("--", 0) != 0) {
            options.plugin = arg;
        } else {
            fprintf(stderr, "rivo_storm: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    char self[MAX_PATH * 2];
    GetModuleFileNameA(NULL, self, sizeof self);
    programPath = self;
    if (!ParseOptions(argc, argv))
        return 2;
    if (!options.seedGiven) {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        options.seed = (uint64_t)counter.QuadPart ^ ((uint64_t)GetCurrentProcessId() << 32);
        options.seed %= 1000000000000ull;
    }
    if (options.life < 0 && options.replay.empty())
        return Supervise();

    // A life or a replay: the host, the plug-in and Lua in this process.
    CatchCrashes();
    std::string error;
    if (!SetUpHost(&error) || !StartLua(&error)) {
        printf("FAIL set-up: %s\n", error.c_str());
        LeaveResult("set-up", error);
        return 2;
    }
    StartWatchdog();
    if (!options.replay.empty()) {
        std::vector<Step> steps;
        if (!ReadSteps(options.replay.c_str(), &steps)) {
            printf("FAIL set-up: cannot read %s\n", options.replay.c_str());
            LeaveResult("set-up", "unreadable step list");
            return 2;
        }
        int code = RunReplay(steps);
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), (UINT)code);  // no shut-down beyond what the steps did
        return code;
    }
    double deadline = options.seconds > 0 ? Now() + options.seconds : 0;
    int code = RunLife(options.life, options.steps, deadline);
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), (UINT)code);
    return code;
}
