// Each kind of step, done to the plug-in and to the model alike.
#include <string>

#include <windows.h>

#include "host.h"
#include "import_watch.h"
#include "storm_life.h"

namespace storm {

namespace {

// Sends a left-button press to the editor with step.c as the key flags and (a, b) as the client
// point, then presses the model at the same point. A Ctrl bit in step.c makes the model treat it
// as a Ctrl-click. The int16_t casts read the coordinates the same way they are packed into the
// low and high words of lParam.
void ApplyPress(Model *model, const Step &step)
{
    SendMessageW(editor, WM_LBUTTONDOWN, (WPARAM)step.c, MAKELPARAM(step.a, step.b));
    Press(model, (int16_t)step.a, (int16_t)step.b, (step.c & MK_CONTROL) != 0);
}

void ApplyMove(Model *model, const Step &step)
{
    SendMessageW(editor, WM_MOUSEMOVE, (WPARAM)step.c, MAKELPARAM(step.a, step.b));
    Move(model, (int16_t)step.a, (int16_t)step.b);
}

void ApplyRelease(Model *model, const Step &step)
{
    // The model's release takes no point; only the editor message carries one.
    SendMessageW(editor, WM_LBUTTONUP, (WPARAM)step.c, MAKELPARAM(step.a, step.b));
    Release(model);
}

// Buttons and messages the editor does nothing with: the model stays.
void ApplyOtherMouse(const Step &step)
{
    // For this kind, a names the message, b and c the point, and d the wParam. A mouse wheel gets
    // d as key flags in the low word and a delta of 120, one notch, in the high word.
    UINT message = (UINT)step.a;
    WPARAM wParam = (WPARAM)step.d;
    if (message == WM_MOUSEWHEEL)
        wParam = MAKEWPARAM(step.d, 120);
    SendMessageW(editor, message, wParam, MAKELPARAM(step.b, step.c));
}

void ApplyLoseCapture(Model *model, const Step &step)
{
    // An a of 0 hands the capture to the storm's other window; any other value releases it so that
    // no window holds it. The model records which, for CheckEditorAndCapture to compare with
    // GetCapture.
    if (step.a == 0) {
        SetCapture(otherWindow);
        model->capture = Capture::Other;
    } else {
        ReleaseCapture();
        model->capture = Capture::None;
    }
}

void ApplyCover(const Step &step)
{
    // Nothing is moved once the host window is gone. An e of 0 lays the cover, a child of the host
    // window, at (a, b) with size c by d in the host's client coordinates.
    if (hostWindowAlive && step.e == 0) {
        SetWindowPos(cover, HWND_TOP, step.a, step.b, step.c, step.d, SWP_SHOWWINDOW);
        UpdateWindow(cover);
    } else if (hostWindowAlive) {
        // Another program's window over the host's.
        POINT origin = {step.a, step.b};
        // otherWindow is a top-level popup, so the host's client point is turned into screen
        // coordinates before it is placed.
        ClientToScreen(host.pluginWindow, &origin);
        SetWindowPos(otherWindow, HWND_TOP, origin.x, origin.y, step.c, step.d, SWP_SHOWWINDOW);
        UpdateWindow(otherWindow);
    }
}

void ApplyUncover(const Step &step)
{
    if (hostWindowAlive) {
        // An a of 0 hides the cover; any other value leaves it shown but moves it to (600, 400) at
        // its current size.
        if (step.a == 0)
            SetWindowPos(cover, NULL, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        else
            SetWindowPos(cover, NULL, 600, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // This runs even after the host window is gone. It parks otherWindow back where SetUpHost made
    // it, 40 by 40 at (0, 600), without activating it.
    SetWindowPos(otherWindow, NULL, 0, 600, 40, 40, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ApplyKey(Model *model, const Step &step, Expect *expect)
{
    // step.c is the HoldKeys mask (Ctrl 1, Shift 2, Alt 4). The keyboard state is set only around
    // the sends and cleared after them, so later steps see no modifier held.
    if (step.c != 0)
        HoldKeys(step.c);
    // step.d repeats the key-down, so a d of 0 sends nothing. Each answer of 1 the model predicts
    // adds to expect.ones, which CheckPaints compares with the renders asked for outside paints.
    for (int32_t i = 0; i < step.d; i++) {
        SendToHostWindow(WM_KEYDOWN, (WPARAM)(uint32_t)step.a, (LPARAM)step.b);
        expect->ones += Key(model, (uint32_t)step.a);
    }
    if (step.c != 0)
        HoldKeys(0);
}

void ApplyKeyRun(Model *model, const Step &step, Expect *expect)
{
    for (int32_t i = 0; i < step.d; i++) {
        // Like ApplyKey but with no modifiers, and lParam is fixed at 1, a repeat count of one.
        SendToHostWindow(WM_KEYDOWN, (WPARAM)(uint32_t)step.a, 1);
        expect->ones += Key(model, (uint32_t)step.a);
    }
}

void ApplyCommand(Model *model, const Step &step, Expect *expect)
{
    // step.a is the command id in wParam and step.b the lParam. The model's predicted answers go
    // to expect.ones.
    SendToHostWindow(WM_COMMAND, (WPARAM)(uint32_t)step.a, (LPARAM)step.b);
    expect->ones += Command(model, (uint32_t)step.a);
}

// A message the host hands the callback directly: keys and commands act,
// everything else is ignored.
void ApplyForward(Model *model, const Step &step, Expect *expect)
{
    UINT message = (UINT)step.a;
    WPARAM wParam = (WPARAM)(uint32_t)step.b;
    // The message goes to the host's callback without passing through any window. Only WM_KEYDOWN
    // and WM_COMMAND change the model or the expected answers.
    HostForwardMessage(message, wParam, (LPARAM)step.c);
    if (message == WM_KEYDOWN)
        expect->ones += Key(model, wParam);
    else if (message == WM_COMMAND)
        expect->ones += Command(model, wParam);
}

void ApplyInvalidate(Model *model, const Step &step)
{
    RECT rect = {step.a, step.b, step.c, step.d};
    // Bits of step.e: 1 invalidates the whole window and ignores the rectangle, 2 erases, and 4
    // goes through the host window with RedrawWindow and all children instead of InvalidateRect on
    // the editor.
    bool whole = (step.e & 1) != 0;
    if (step.e & 4)
        RedrawWindow(host.pluginWindow, whole ? NULL : &rect, NULL,
                     RDW_INVALIDATE | RDW_ALLCHILDREN | ((step.e & 2) ? RDW_ERASE : 0));
    else
        InvalidateRect(editor, whole ? NULL : &rect, (step.e & 2) != 0);
    // The model expects a paint only if the editor runs and the area touches its 512 by 256 client
    // area. For example, the rectangle (600, 0, 700, 10) misses it and leaves model->invalid as it
    // was.
    RECT client = {0, 0, 512, 256}, overlap;
    if (model->running && (whole || IntersectRect(&overlap, &rect, &client)))
        model->invalid = true;
}

void ApplyLoad(Life *life, const Step &step)
{
    // An empty byte list passes NULL with the length step.b. The model loads the same data
    // whatever the plug-in answered, so it stays in step after a failed answer.
    std::vector<uint8_t> bytes = LoadBytes(step);
    uint8_t *data = bytes.empty() ? NULL : bytes.data();
    if (HostLoadProject(data, step.b) != 1)
        Fail(life, "load-answer", "a project load did not answer 1");
    LoadBlock(&life->model, data, step.b);
}

void ApplyStartUp(Life *life, Expect *expect)
{
    Model *model = &life->model;
    // The box count is read before the start-up. That way a failed start-up can be required to
    // show exactly one message box and a successful one none. The model's StartUp predicts whether
    // HostStartPlugin answers 1 or 0.
    int32_t boxes = importWatch.messageBoxes;
    bool started = StartUp(model);
    int answer = HostStartPlugin();
    if (answer != (started ? 1 : 0))
        Fail(life, "start-up-answer", "start-up answered " + std::to_string(answer));
    if (importWatch.messageBoxes != boxes + (started ? 0 : 1))
        Fail(life, "start-up-message", "the start-up failure message was shown " +
                                               std::to_string(importWatch.messageBoxes - boxes) + " times");
    if (started) {
        // On success the editor is found and subclassed for paint counting. The plug-in is then
        // expected to hold its pen, brush and menu, and the life enters Running.
        FindEditor();
        life->ink = life->menu = true;
        life->phase = Phase::Running;
    } else {
        // The message box takes the mouse from whoever held it.
        model->capture = Capture::None;
        if (!model->running)
            life->ink = false;  // a failed start-up deletes the pen and brush it made
    }
    // A start-up may act on windows whether it succeeds or not, so the after-shut-down check is
    // waived for this step.
    expect->actsOnWindows = true;
}

void ApplyShutDown(Life *life, Expect *expect)
{
    // Window calls during the shut-down are allowed only if the model was running when it began.
    expect->actsOnWindows = life->model.running;
    if (HostStopPlugin() != 1)
        Fail(life, "shut-down-answer", "shut-down did not answer 1");
    ShutDown(&life->model);
    // The phase moves only from Running; a shut-down in any other phase keeps that phase.
    if (life->phase == Phase::Running)
        life->phase = Phase::AfterShutDown;
}

void ApplyCloseHostWindow(Life *life)
{
    // A second close finds the window gone and changes nothing.
    if (!hostWindowAlive)
        return;
    DestroyWindow(host.pluginWindow);  // with it the editor, if still there
    hostWindowAlive = false;
    life->menu = false;
    ShutDown(&life->model);  // nothing of the editor is left
    // A titleGraph of 0 makes ExpectedTitle fall back to the record's name.
    life->model.titleGraph = 0;
    life->phase = Phase::AfterHostClosed;
}

}  // namespace

// Each step kind does its work on the plug-in and its model counterpart here; Check runs
// afterwards. Save and ReadGraph do nothing here because every step's checks already save and read
// a graph. For those kinds, Check adds size queries or takes the graph from step.a.
void Apply(Life *life, const Step &step, Expect *expect)
{
    Model *model = &life->model;
    switch (step.kind) {
    case Kind::Press:
        ApplyPress(model, step);
        break;
    case Kind::Move:
        ApplyMove(model, step);
        break;
    case Kind::Release:
        ApplyRelease(model, step);
        break;
    case Kind::Mouse:
        ApplyOtherMouse(step);
        break;
    case Kind::LoseCapture:
        ApplyLoseCapture(model, step);
        break;
    case Kind::Cover:
        ApplyCover(step);
        break;
    case Kind::Uncover:
        ApplyUncover(step);
        break;
    case Kind::Key:
        ApplyKey(model, step, expect);
        break;
    case Kind::KeyRun:
        ApplyKeyRun(model, step, expect);
        break;
    case Kind::Command:
        ApplyCommand(model, step, expect);
        break;
    case Kind::Forward:
        ApplyForward(model, step, expect);
        break;
    case Kind::Invalidate:
        ApplyInvalidate(model, step);
        break;
    // Pumping changes nothing in the model.
    case Kind::Pump:
        PumpMessages();
        break;
    case Kind::Load:
        ApplyLoad(life, step);
        break;
    case Kind::StartUp:
        ApplyStartUp(life, expect);
        break;
    case Kind::ShutDown:
        ApplyShutDown(life, expect);
        break;
    case Kind::CloseHostWindow:
        ApplyCloseHostWindow(life);
        break;
    case Kind::Save:       // every step saves: see Check
    case Kind::ReadGraph:  // every step reads a graph through Lua: see Check
    case Kind::Count:
        break;
    }
}

}  // namespace storm
