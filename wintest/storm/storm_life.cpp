/*
 * Runs one life of the storm: a few steps before start-up, the start-up, random running steps up
 * to a count or a deadline, a shut-down, and a tail of steps in whatever phase follows. Each step
 * goes through RunStep, which records the model and counters, applies the step to plug-in and
 * model, checks everything, and tallies what the step covered. Fail keeps only the first failure,
 * and every loop stops once one is set. RunReplay sends a fixed list of steps through the same
 * RunStep.
 */
#include "storm_life.h"

#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "host.h"
#include "import_watch.h"
#include "storm_options.h"
#include "storm_watchdog.h"

namespace storm {

void Fail(Life *life, const char *what, const std::string &detail)
{
    // Only the first failure is kept; later calls change nothing.
    if (life->hasFailed)
        return;
    life->hasFailed = true;
    life->failure = {what, detail};
}

namespace {

// What the step did that a passing run reports it covered.
void Tally(Life *life, const Step &step, const Model &was)
{
    // The graph shown before the step is compared with the same graph index after it.
    const Curve &then = was.block.curves[was.shown], &now = life->model.block.curves[was.shown];
    bool sameGraph = was.shown == life->model.shown;
    // Only presses that leave the same graph shown count. A press either added a point, deleted
    // one, or, as a Ctrl-press on a graph with 32 points, left it at 32.
    if (step.kind == Kind::Press && sameGraph) {
        life->added += now.count > then.count;
        life->deleted += now.count < then.count;
        life->fullRefused += (step.c & MK_CONTROL) && then.count == 32 && now.count == 32;
    }
    if (step.kind == Kind::Move && memcmp(&then, &now, sizeof now) != 0)
        life->dragged++;
    // Commands 40007 and 40008 count alongside the left and right arrow keys.
    bool arrow = ((step.kind == Kind::Key || step.kind == Kind::KeyRun) &&
                  ((uint32_t)step.a == VK_LEFT || (uint32_t)step.a == VK_RIGHT)) ||
                 (step.kind == Kind::Command && ((step.a & 0xFFFF) == 40007 || (step.a & 0xFFFF) == 40008));
    // An arrow counts when the model was running and the shown graph ends at index 0 or 63, which
    // the summary calls graph 1 or 64.
    if (arrow && was.running && (life->model.shown == 0 || life->model.shown == 63))
        life->heldAtAnEnd++;
    life->loads += step.kind == Kind::Load;
}

// Runs a step and its checks; false once the life has failed.
bool RunStep(Life *life, const Step &step)
{
    life->steps.push_back(step);
    Heartbeat();
    static Model was;
    was = life->model;
    // These counters are read before Apply, so Check can compare only what this step changed.
    Before before = {counters,
                     importWatch.strayCalls,
                     importWatch.windowCalls,
                     importWatch.invalidations,
                     importWatch.paintsBegun,
                     was.invalidations};
    Expect expect;
    Apply(life, step, &expect);
    Check(life, step, expect, before);
    Tally(life, step, was);
    // The start-up itself is no running step: a life of a start-up alone
    // ran nothing.
    if (was.running && life->phase == Phase::Running && life->model.running)
        life->running++;
    return !life->hasFailed;
}

uint64_t LifeSeed(uint64_t seed, int64_t life)
{
    // The life index is mixed into the one options.seed, so each life gets its own sequence; the
    // life + 1 keeps index 0 from multiplying to 0.
    Random random = {seed ^ (0xD1B54A32D192ED03ull * (uint64_t)(life + 1))};
    return random.Next();
}

void PrintFailure(const Life &life)
{
    printf("FAIL %s at step %lld (%s): %s\n", life.failure.what.c_str(), (long long)life.steps.size(),
           StepText(life.steps.back()).c_str(), life.failure.detail.c_str());
}

}  // namespace

int RunLife(int64_t index, int64_t runningSteps, double deadline)
{
    static Life life;
    WatchSteps(&life.steps, &life.running);
    InitialModel(&life.model);
    Random random = {LifeSeed(options.seed, index)};
    life.model.titleGraph = 0;

    // Below(5) picks how many steps come before the start-up.
    uint32_t before = random.Below(5);
    for (uint32_t i = 0; i < before && !life.hasFailed; i++)
        RunStep(&life, NextStep(&random, life.model, Phase::BeforeStartUp));
    if (!life.hasFailed)
        RunStep(&life, Step{Kind::StartUp, 0, 0, 0, 0, 0, 0});
    double start = Now();
    // A deadline of 0 means no time limit.
    while (!life.hasFailed && life.running < runningSteps && (deadline == 0 || Now() < deadline)) {
        RunStep(&life, NextStep(&random, life.model, Phase::Running));
        // A progress line is printed every 100000 running steps while the editor runs.
        if (life.running % 100000 == 0 && life.model.running)
            printf("life %lld: %lld steps running after %.0f s\n", (long long)index, (long long)life.running,
                   Now() - start);
    }
    if (!life.hasFailed)
        RunStep(&life, Step{Kind::ShutDown, 0, 0, 0, 0, 0, 0});
    // Up to options.tail more steps are run in the phase the shut-down left.
    for (int i = 0; i < options.tail && !life.hasFailed; i++)
        RunStep(&life, NextStep(&random, life.model, life.phase));

    // A negative count is reported in the summary as GetGuiResources not being implemented.
    int32_t gdi = GuiResources(GR_GDIOBJECTS);
    printf("life %lld: %lld steps, %lld of them running; %lld paints, %ld renders, %lld points added, %lld "
           "deleted, %lld drag moves, %lld arrows ending on graph 1 or 64, %lld Ctrl-clicks on a full graph, %lld loads, "
           "%ld message boxes, %lld paints the window system added, %lld steps left waiting for a paint; %s\n",
           (long long)index, (long long)life.steps.size(), (long long)life.running, (long long)counters.paints,
           (long)host.renderCount, (long long)life.added, (long long)life.deleted, (long long)life.dragged,
           (long long)life.heldAtAnEnd, (long long)life.fullRefused, (long long)life.loads,
           (long)importWatch.messageBoxes, (long long)life.platformPaints, (long long)life.stillWaiting,
           gdi < 0 ? "GetGuiResources is not implemented here: objects counted through the plug-in's imports"
                   : "GetGuiResources flat");
    if (life.stillWaiting > 0)
        printf("life %lld: left waiting for a paint %s\n", (long long)index, life.firstWaiting.c_str());
    // On failure the steps are saved for shrinking and the result is named after the failure, with
    // return value 1; a pass returns 0.
    if (life.hasFailed) {
        PrintFailure(life);
        SaveStepsForShrinking();
        LeaveResult(life.failure.what.c_str(), life.failure.detail);
        return 1;
    }
    LeaveResult("pass", "");
    return 0;
}

int RunReplay(const std::vector<Step> &steps)
{
    static Life life;
    WatchSteps(&life.steps, &life.running);
    InitialModel(&life.model);
    for (const Step &step : steps) {
        // The replay stops at the first step that fails.
        if (!RunStep(&life, step))
            break;
        // Steps after a shut-down or a closed window find the phase set
        // already; a list that starts mid-life starts the editor itself.
    }
    if (life.hasFailed) {
        PrintFailure(life);
        LeaveResult(life.failure.what.c_str(), life.failure.detail);
        return 1;
    }
    printf("replay: %lld steps pass\n", (long long)steps.size());
    LeaveResult("pass", "");
    return 0;
}

}  // namespace storm
