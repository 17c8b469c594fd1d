// Everything checked after each step, against the model and the
// counters read before it.
#include <stdio.h>
#include <string.h>

#include <string>

#include <windows.h>

#include "host.h"
#include "import_watch.h"
#include "storm_life.h"
#include "storm_lua.h"
#include "title.h"

namespace storm {

namespace {

std::string Describe(const Curve &curve)
{
    // The count is printed as stored, but at most 32 points, and none for a negative count, so an
    // out-of-range count never indexes past the points. For example, count 40 prints "count 40:"
    // and 32 points.
    std::string text = "count " + std::to_string(curve.count) + ":";
    for (int32_t i = 0; i < curve.count && i < 32 && i >= 0; i++)
        text += " (" + std::to_string(curve.points[i].x) + "," + std::to_string(curve.points[i].y) + ")";
    return text;
}

// What getvalue reads of a record: a curve's values as the reference has
// them; a record that is no curve yet (count 0, before any start-up) the
// plug-in reads as the diagonal.
void ExpectedValues(const Curve &curve, reference::Values *values)
{
    // The copy keeps the model's own record unchanged when a non-curve is reset to the diagonal.
    Curve diagonal = curve;
    if (!reference::IsCurve(curve))
        reference::Reset(&diagonal);
    reference::Evaluate(diagonal, values);
}

std::string ExpectedTitle(const Model &model)
{
    // A titleGraph of 0 means the title reads the record's name; otherwise it reads what
    // TitleOfGraph makes for that graph.
    if (model.titleGraph == 0)
        return host.record.name;
    return TitleOfGraph(model.titleGraph);
}

// Invalidation: the plug-in invalidates the editor once for every edit,
// switch and reset, and never otherwise.
void CheckInvalidations(Life *life, const Before &before)
{
    Model *model = &life->model;
    // Only this step's increments are compared: the plug-in's invalidations since before against
    // those the model counted for the same step.
    if (importWatch.invalidations - before.invalidations != model->invalidations - before.modelInvalidations)
        Fail(life, "invalidate", "the plug-in invalidated the editor " +
                                     std::to_string(importWatch.invalidations - before.invalidations) +
                                     " times, expected " +
                                     std::to_string(model->invalidations - before.modelInvalidations));
}

// Paints: the storm paints the editor at the end of each step. What the
// step asked for must be waiting; under load the window system may add
// a paint of its own now and then (an exposure), which is fine as long
// as it too asks for exactly one render.
void CheckPaints(Life *life, const Step &step, const Expect &expect, const Before &before,
                 bool editorAlive)
{
    Model *model = &life->model;
    // The pending state is read before the loop below paints, because painting empties the update
    // region.
    bool pending = editorAlive && GetUpdateRect(editor, NULL, FALSE) != FALSE;
    bool asked = model->invalid && model->running;
    if (asked && !pending)
        Fail(life, "repaint", "the editor does not wait for the paint its change asked for");
    // Up to 5 rounds are run, stopping early once nothing waits. Each UpdateWindow sends a
    // WM_PAINT that CountingEditorProc counts. Anything still waiting after this is recorded
    // below, not failed.
    for (int round = 0; round < 5 && editorAlive && GetUpdateRect(editor, NULL, FALSE) != FALSE; round++)
        UpdateWindow(editor);
    // The request is settled here whatever was painted, so it does not carry into the next step.
    model->invalid = false;
    int64_t paints = counters.paints - before.counters.paints;
    // Each paint validates what it paints. Now and then under load Wine
    // leaves the editor waiting all the same; that is counted, and painted
    // in the next step.
    if (importWatch.paintsBegun - before.paintsBegun != paints)
        Fail(life, "paint", std::to_string(paints) + " paint messages began " +
                                std::to_string(importWatch.paintsBegun - before.paintsBegun) + " paints");
    RECT waiting;
    // stillWaiting counts every step left with a waiting region. Only the first one's step number,
    // step text, paint count and rectangle are kept, for the summary RunLife prints.
    if (editorAlive && GetUpdateRect(editor, &waiting, FALSE) != FALSE && life->stillWaiting++ == 0) {
        char text[200];
        snprintf(text, sizeof text, "first after step %lld (%s): %lld paints, (%ld,%ld)-(%ld,%ld) waiting",
                 (long long)life->steps.size(), StepText(step).c_str(), (long long)paints, waiting.left,
                 waiting.top, waiting.right, waiting.bottom);
        life->firstWaiting = text;
    }
    // Paints beyond the one the step asked for are the platform's own. For example, 3 paints after
    // a step that asked for one add 2, and 1 paint after a step that asked for none adds 1.
    if (paints > (asked ? 1 : 0))
        life->platformPaints += paints - (asked ? 1 : 0);
    // Each WM_PAINT must send exactly one redraw request from inside the paint, as Forwarded sorts
    // them.
    if (counters.paintRequests - before.counters.paintRequests != paints)
        Fail(life, "render-per-paint", std::to_string(paints) + " paints sent " +
                                           std::to_string(counters.paintRequests - before.counters.paintRequests) +
                                           " redraw requests");
    // The plug-in's answers of 1 outside paints must equal, for this step, what the model
    // predicted in expect.ones.
    if (counters.otherOnes - before.counters.otherOnes != expect.ones)
        Fail(life, "render-answer", "the plug-in asked for " +
                                        std::to_string(counters.otherOnes - before.counters.otherOnes) +
                                        " renders outside paints, expected " + std::to_string(expect.ones));
    if (importWatch.paintsOpen != 0)
        Fail(life, "paint-balance", "a paint was begun and not ended");
}

// The graphs, byte for byte, through the project-save callback.
void CheckSavedGraphs(Life *life, const Step &step)
{
    Model *model = &life->model;
    // A static buffer keeps the block and its guard out of the stack frame. The whole struct is
    // filled with 0xA5 each step, so any byte a save writes into the guard shows up.
    static struct {
        Block block;
        uint8_t guard[64];  // a save writes the block and not a byte more
    } buffer;
    memset(&buffer, 0xA5, sizeof buffer);
    // A save into a buffer must leave the size untouched; this sentinel shows whether it was
    // written.
    int32_t size = 0x5A5A5A5A;
    if (HostSaveProject(&buffer, &size) != 1 || size != 0x5A5A5A5A)
        Fail(life, "save", "a save did not answer 1 or touched the size");
    for (uint8_t byte : buffer.guard)
        if (byte != 0xA5) {
            Fail(life, "save", "a save wrote past the block");
            break;
        }
    const Block &saved = buffer.block;
    // Save steps add a size query. An a of 0 passes NULL data and must get the block's size back.
    // An a of 2 passes NULL for both and must still answer 1. Other values of a add nothing.
    if (step.kind == Kind::Save) {
        size = -1;
        if (step.a == 0 && (HostSaveProject(NULL, &size) != 1 || size != (int32_t)sizeof(Block)))
            Fail(life, "save", "the size query answered " + std::to_string(size));
        if (step.a == 2 && HostSaveProject(NULL, NULL) != 1)
            Fail(life, "save", "a size query with nowhere to put it did not answer 1");
    }
    for (int32_t g = 0; g < 64; g++) {
        const Curve &real = saved.curves[g], &expected = model->block.curves[g];
        // The curve test applies only once model->classRegistered is set.
        if (model->classRegistered && !reference::IsCurve(real)) {
            Fail(life, "invariant", "graph " + std::to_string(g) + " is no curve: " + Describe(real));
            break;
        }
        // The whole record is compared, unused point slots included. If the counts and the used
        // points agree, only slots past the count differ, and the failure is named stale-slots.
        // For a count outside 1 to 32, used is 0 and only the counts are compared.
        if (memcmp(&real, &expected, sizeof real) != 0) {
            size_t used = expected.count > 0 && expected.count <= 32 ? (size_t)expected.count : 0;
            bool slotsOnly = real.count == expected.count &&
                             memcmp(real.points, expected.points, sizeof(Point) * used) == 0;
            Fail(life, slotsOnly ? "stale-slots" : "graph",
                 "graph " + std::to_string(g) + (g == model->shown ? " (shown)" : "") + " is " + Describe(real) +
                     ", expected " + Describe(expected));
            // Only the first differing graph is reported.
            break;
        }
    }
}

// The title names the graph shown.
void CheckTitle(Life *life)
{
    Model *model = &life->model;
    // The title check is skipped once the host window is gone.
    if (hostWindowAlive) {
        char title[512] = {};
        GetWindowTextA(host.pluginWindow, title, sizeof title);
        std::string expected = ExpectedTitle(*model);
        if (expected != title)
            Fail(life, "title", std::string("the title reads \"") + title + "\", expected graph " +
                                    std::to_string(model->titleGraph));
    }
}

// getvalue in this process against the model.
void CheckGetValue(Life *life, const Step &step)
{
    Model *model = &life->model;
    // ReadGraph steps pick the graph in step.a; every other step reads the shown graph.
    int32_t g = step.kind == Kind::ReadGraph ? step.a : model->shown;
    std::string values;
    int bad = 0;
    if (!ReadThroughLua(g, &values, &bad)) {
        Fail(life, "lua", "the reader failed: " + values);
    } else if (values.size() != (size_t)(512 + kExtraCount)) {
        Fail(life, "lua", "the reader returned " + std::to_string(values.size()) + " values");
    } else if (bad != 0) {
        Fail(life, "getvalue", "getvalue gave " + std::to_string(bad) + " results that are no value/255");
    } else {
        const Curve &curve = model->block.curves[g];
        reference::Values expectedValues;
        ExpectedValues(curve, &expectedValues);
        for (int32_t i = 0; i < 512 + kExtraCount; i++) {
            // Values 0 to 511 are positions 0 to 511; value 512 + k is at kExtras[k].position.
            int32_t position = i < 512 ? i : kExtras[i - 512].position;
            int32_t expected = reference::ValueAt(expectedValues, position);
            if ((uint8_t)values[(size_t)i] != expected) {
                Fail(life, "getvalue", "getvalue(" + std::to_string(g) + ") at position " +
                                           std::to_string(position) + " reads " +
                                           std::to_string((uint8_t)values[(size_t)i]) + "/255, expected " +
                                           std::to_string(expected) + "/255 of " + Describe(curve));
                break;
            }
        }
    }
}

// These are the names for the model's capture in failure text, indexed by its numeric value.
const char *const kCaptureNames[] = {"none", "the editor", "another window"};

// The editor and the mouse capture.
void CheckEditorAndCapture(Life *life, bool editorAlive)
{
    Model *model = &life->model;
    // The editor must exist exactly while the model runs.
    if (editorAlive != model->running)
        Fail(life, "editor", editorAlive ? "the editor outlived the shut-down" : "the editor is gone");
    // A captured window the storm does not know is reported as a stranger.
    HWND captured = GetCapture();
    HWND expectedCapture = model->capture == Capture::Editor  ? editor
                           : model->capture == Capture::Other ? otherWindow
                                                              : NULL;
    if (captured != expectedCapture)
        Fail(life, "capture", std::string("the mouse capture is with ") +
                                  (captured == NULL ? "no window" : captured == editor ? "the editor"
                                                                : captured == otherWindow ? "another window"
                                                                                          : "a stranger") +
                                  ", expected " + kCaptureNames[(int)model->capture]);
}

// What the plug-in holds of USER and GDI, and where it reached.
void CheckPluginObjects(Life *life, const Expect &expect, const Before &before)
{
    Model *model = &life->model;
    // Any new stray call fails, naming the last one recorded.
    if (importWatch.strayCalls != before.strayCalls)
        Fail(life, "stray-call", std::string("the plug-in called ") + importWatch.lastStray);
    // While the model is not running, any window call fails unless the step may act on windows: a
    // start-up, or a shut-down that began with the editor running.
    if (!model->running && !expect.actsOnWindows && importWatch.windowCalls != before.windowCalls)
        Fail(life, "after-shut-down", "the plug-in acted on a window while not running");
    int32_t gdi = LiveGdiObjectsOfPlugin(), windows = LiveWindowsOfPlugin(), menus = LiveMenusOfPlugin();
    // Expected: 2 GDI objects while life->ink is set and none otherwise, one window while the
    // model runs, and one menu while life->menu is set.
    if (gdi != (life->ink ? 2 : 0))
        Fail(life, "gdi-leak", "the plug-in holds " + std::to_string(gdi) + " pens and brushes, expected " +
                                   std::to_string(life->ink ? 2 : 0));
    if (windows != (model->running ? 1 : 0))
        Fail(life, "window-leak", "the plug-in's windows alive: " + std::to_string(windows));
    if (menus != (life->menu ? 1 : 0))
        Fail(life, "menu-leak", "the plug-in's menus alive: " + std::to_string(menus) + ", expected " +
                                    std::to_string(life->menu ? 1 : 0));
}

// The process's own counts, where the platform keeps them: flat once the
// storm's own windows exist.
void CheckGuiResources(Life *life)
{
    Model *model = &life->model;
    // A gdiBaseline of -2 means no baseline yet; it is taken at running step 1000. After that the
    // counts are compared every 1000 running steps while the editor runs. If GuiResources gives a
    // negative count, the baseline stays below 0 and no comparison runs.
    if (life->running == 1000 && life->gdiBaseline == -2) {
        life->gdiBaseline = GuiResources(GR_GDIOBJECTS);
        life->userBaseline = GuiResources(GR_USEROBJECTS);
    } else if (life->gdiBaseline >= 0 && model->running && life->running % 1000 == 0) {
        int32_t gdiNow = GuiResources(GR_GDIOBJECTS), userNow = GuiResources(GR_USEROBJECTS);
        if (gdiNow != life->gdiBaseline || userNow != life->userBaseline)
            Fail(life, "gui-resources", "GDI objects " + std::to_string(life->gdiBaseline) + " -> " +
                                            std::to_string(gdiNow) + ", USER objects " +
                                            std::to_string(life->userBaseline) + " -> " + std::to_string(userNow));
    }
}

}  // namespace

void Check(Life *life, const Step &step, const Expect &expect, const Before &before)
{
    // editorAlive is found once, before CheckPaints paints, and shared by the checks that need it.
    // The counters in before were all read before Apply ran.
    bool editorAlive = editor != NULL && IsWindow(editor);
    CheckInvalidations(life, before);
    CheckPaints(life, step, expect, before, editorAlive);
    CheckSavedGraphs(life, step);
    CheckTitle(life);
    CheckGetValue(life, step);
    CheckEditorAndCapture(life, editorAlive);
    CheckPluginObjects(life, expect, before);
    CheckGuiResources(life);
}

}  // namespace storm
