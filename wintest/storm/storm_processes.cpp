/*
 * Runs lives one after another in child processes of this program and adds up the running steps
 * each child reports, until --steps or --seconds is reached. RunChild builds the child's command
 * line and reads back the verdict file the child leaves. When a child's verdict is not "pass",
 * ReportFailure reads the step list the child saved and hands it to Shrink. Shrink replays shorter
 * lists in quiet children until no shorter list fails the same check, then writes the result
 * beside the program and prints it. Temporary files carry this process's id, and each stem names
 * one fixed path, so only one child runs at a time.
 */
#include "storm_processes.h"

#include <stdio.h>

#include <string>
#include <vector>

#include <windows.h>

#include "storm_options.h"
#include "storm_steps.h"

namespace storm {

namespace {

struct ChildResult {
    // steps counts every step the child took; running counts only those taken while the plug-in
    // ran.
    std::string verdict;  // "pass", a check's name, "crash", "hang", or "lost"
    long long steps = 0, running = 0;
    std::string detail;
};

// For process 1234 and the stem "result.txt" this gives the temp folder followed by
// rivo_storm_1234_result.txt.
std::string TempPath(const char *stem)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    char path[MAX_PATH * 2];
    snprintf(path, sizeof path, "%srivo_storm_%lu_%s", folder, (unsigned long)GetCurrentProcessId(), stem);
    return path;
}

ChildResult RunChild(const std::string &arguments, bool quiet)
{
    std::string resultPath = TempPath("result.txt");
    // A stale verdict must not be read back: a child that leaves no file then reads as "lost".
    DeleteFileA(resultPath.c_str());
    // The child keeps the limits this run was given: its own watchdog and
    // the steps it takes after a shut-down.
    char limits[96];
    snprintf(limits, sizeof limits, " --hang-seconds %g --tail %d", options.hangSeconds, options.tail);
    std::string command = "\"" + programPath + "\" " + arguments + limits + " --result \"" + resultPath +
                          "\" --plugin \"" + PluginPathNarrow() + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    HANDLE nul = INVALID_HANDLE_VALUE;
    if (quiet) {
        // The NUL handle is made inheritable and inheritance is turned on only when quiet, so only
        // the quiet replays send their output to NUL.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
        nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, NULL);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = nul;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION process = {};
    // CreateProcessA may write to its command line, so it gets a writable copy.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    ChildResult result;
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, quiet, 0, NULL, NULL, &startup, &process)) {
        result.verdict = "lost";
        result.detail = "cannot start " + programPath;
        return result;
    }
    // There is no timeout because the child ends a hang itself and still leaves a verdict.
    WaitForSingleObject(process.hProcess, INFINITE);  // the child has its own watchdog
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    FILE *file = fopen(resultPath.c_str(), "r");
    if (file == NULL) {
        result.verdict = "lost";
        result.detail = "the run left no result";
        return result;
    }
    char verdict[64] = {}, detail[1024] = {};
    // The first line is the verdict word and the two counts; fgets keeps the detail's newline,
    // which ReportFailure checks before adding its own. Anything else reads as "lost".
    if (fscanf(file, "%63s %lld %lld\n", verdict, &result.steps, &result.running) == 3) {
        result.verdict = verdict;
        if (fgets(detail, sizeof detail, file) != NULL)
            result.detail = detail;
    } else {
        result.verdict = "lost";
    }
    fclose(file);
    DeleteFileA(resultPath.c_str());
    return result;
}

// Delta debugging: drop ever smaller chunks of the list while it still fails
// the same check, each candidate run in a process of its own.
std::vector<Step> Shrink(std::vector<Step> steps, const std::string &what)
{
    // A single deadline covers all the replays.
    double deadline = Now() + options.shrinkSeconds;
    std::string candidatePath = TempPath("candidate.steps");
    int runs = 0;
    auto fails = [&](const std::vector<Step> &candidate) {
        WriteSteps(candidatePath.c_str(), candidate);
        runs++;
        ChildResult result = RunChild("--replay \"" + candidatePath + "\"", true);
        // Only the same verdict counts, so a candidate that crashes instead of failing the
        // original check is not kept.
        return result.verdict == what;
    };
    // First the shortest prefix that fails: the failing step is the last.
    size_t chunks = 2;
    while (steps.size() >= 2 && Now() < deadline) {
        // Rounded up: 10 steps in 4 chunks gives chunks of 3.
        size_t chunk = (steps.size() + chunks - 1) / chunks;
        bool dropped = false;
        for (size_t start = 0; start < steps.size() && Now() < deadline; start += chunk) {
            std::vector<Step> candidate(steps.begin(), steps.begin() + (ptrdiff_t)start);
            size_t end = start + chunk < steps.size() ? start + chunk : steps.size();
            candidate.insert(candidate.end(), steps.begin() + (ptrdiff_t)end, steps.end());
            // After a failing candidate the scan starts again from the front of the shorter list,
            // one chunk coarser, but never coarser than 2 chunks.
            if (!candidate.empty() && fails(candidate)) {
                steps = candidate;
                chunks = chunks > 2 ? chunks - 1 : 2;
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            // With chunks of one step and nothing dropped, no single step can go, so the list is
            // as short as this search makes it.
            if (chunk == 1)
                break;
            // The chunk count doubles but never exceeds the list's size: 5 steps in 4 chunks
            // becomes 5 chunks, not 8.
            chunks = chunks * 2 < steps.size() ? chunks * 2 : steps.size();
        }
    }
    DeleteFileA(candidatePath.c_str());
    printf("shrink: %d replays, %s\n", runs, Now() < deadline ? "done" : "out of time");
    return steps;
}

// Returns the path of the written shortest list, or an empty string when the life left no steps to
// shrink.
std::string ReportFailure(const ChildResult &result, const std::string &stepsPath, int64_t life)
{
    printf("FAIL %s in life %lld of seed %llu: %s", result.verdict.c_str(), (long long)life,
           (unsigned long long)options.seed, result.detail.c_str());
    if (result.detail.empty() || result.detail.back() != '\n')
        printf("\n");
    // The running count becomes --steps, so a rerun stops where the failing life stopped.
    printf("reproduce: rivo_storm --seed %llu --life %lld --steps %lld\n", (unsigned long long)options.seed,
           (long long)life, result.running);
    std::vector<Step> steps;
    if (!ReadSteps(stepsPath.c_str(), &steps) || steps.empty()) {
        printf("(the failing life left no step list)\n");
        return "";
    }
    printf("the failing life ran %zu steps; cutting them down...\n", steps.size());
    fflush(stdout);
    std::vector<Step> shortest = Shrink(steps, result.verdict);
    // Beside the program, where the test run leaves it for whoever reads the log.
    char name[64];
    // Named by the seed alone, so a later failure with the same seed overwrites it.
    snprintf(name, sizeof name, "storm-failure-%llu.steps", (unsigned long long)options.seed);
    std::string path = programPath.substr(0, programPath.find_last_of("\\/") + 1) + name;
    WriteSteps(path.c_str(), shortest);
    printf("shortest failing sequence, %zu steps (written to %s; replay: rivo_storm --replay FILE):\n",
           shortest.size(), path.c_str());
    for (const Step &step : shortest)
        printf("  %s\n", StepText(step).c_str());
    return path;
}

}  // namespace

// Returns the process's exit status: 0 when every life passed, 1 otherwise.
int Supervise()
{
    printf("storm: seed %llu, up to %lld steps%s, lives of up to %lld steps\n", (unsigned long long)options.seed,
           (long long)options.steps, options.seconds > 0 ? (" or " + std::to_string((int)options.seconds) + " s").c_str() : "",
           (long long)options.lifeSteps);
    fflush(stdout);
    double start = Now();
    int64_t done = 0, total = 0;
    for (int64_t life = 0; done < options.steps; life++) {
        // A life given less than a second might end before its first step:
        // none is started then.
        double left = options.seconds > 0 ? options.seconds - (Now() - start) : 0;
        if (options.seconds > 0 && left < 1)
            break;
        // A life gets the smaller of the steps still owed and the per-life cap: with the defaults
        // and nothing yet done, that is 20000.
        int64_t steps = options.steps - done < options.lifeSteps ? options.steps - done : options.lifeSteps;
        std::string stepsPath = TempPath("life.steps");
        char arguments[256];
        snprintf(arguments, sizeof arguments, "--seed %llu --life %lld --steps %lld --seconds %.1f --crash-file \"%s\"",
                 (unsigned long long)options.seed, (long long)life, (long long)steps, left, stepsPath.c_str());
        fflush(stdout);
        ChildResult result = RunChild(arguments, false);
        // Only running steps count toward --steps, so the loop goes on until that many steps ran
        // with the plug-in running.
        done += result.running;
        total += result.steps;
        if (result.verdict != "pass") {
            ReportFailure(result, stepsPath, life);
            // Every life reuses the same steps path, so it is cleared before the run ends.
            DeleteFileA(stepsPath.c_str());
            printf("storm: seed %llu FAILED after %lld steps (%lld running) in %.0f s\n",
                   (unsigned long long)options.seed, (long long)total, (long long)done, Now() - start);
            printf("0 passed, 1 failed\n");
            return 1;
        }
        // A life that checked nothing must not pass.
        if (result.running == 0) {
            printf("FAIL life %lld of seed %llu ran no step with the plug-in running\n", (long long)life,
                   (unsigned long long)options.seed);
            printf("storm: seed %llu FAILED: a life ran nothing\n", (unsigned long long)options.seed);
            printf("0 passed, 1 failed\n");
            return 1;
        }
    }
    // No life ran at all, for example with --steps 0 or a --seconds under one.
    if (done == 0) {
        printf("storm: seed %llu FAILED: no life ran (--steps %lld, --seconds %.0f)\n", (unsigned long long)options.seed,
               (long long)options.steps, options.seconds);
        printf("0 passed, 1 failed\n");
        return 1;
    }
    printf("storm: seed %llu passed: %lld steps (%lld with the plug-in running) in %.0f s\n",
           (unsigned long long)options.seed, (long long)total, (long long)done, Now() - start);
    printf("1 passed, 0 failed\n");
    return 0;
}

}  // namespace storm
