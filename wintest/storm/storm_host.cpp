#include "storm_host.h"

#include "host.h"
#include "import_watch.h"
#include "message_boxes.h"
#include "storm_options.h"

namespace storm {

HWND editor;
HWND otherWindow;
HWND cover;
bool hostWindowAlive;
Counters counters;

namespace {

WNDPROC editorProcedure;
bool inPaint;

LRESULT CALLBACK CountingEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return CallWindowProcA(editorProcedure, window, message, wParam, lParam);
    counters.paints++;
    // The outer value is kept and restored, so a nested WM_PAINT does not clear the flag while an
    // outer paint is still running.
    bool outer = inPaint;
    inPaint = true;
    LRESULT result = CallWindowProcA(editorProcedure, window, message, wParam, lParam);
    inPaint = outer;
    return result;
}

// The host calls this for each forwarded message with the plug-in's answer. Answers of 0 count
// only in forwarded. A WM_COMMAND with wParam 1234 answered during a paint counts as a paint
// request; every other nonzero answer counts in otherOnes.
void Forwarded(UINT message, WPARAM wParam, LPARAM, int answer)
{
    counters.forwarded++;
    if (answer == 0)
        return;
    if (inPaint && message == WM_COMMAND && wParam == 1234)
        counters.paintRequests++;
    else
        counters.otherOnes++;
}

LRESULT CALLBACK CoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // The cover is validated without drawing; what shows is the gray class background erased
        // during BeginPaint.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void FindEditor()
{
    // This takes the first child with that class name. If there is none, editor becomes NULL and
    // no procedure is replaced.
    editor = FindWindowExA(host.pluginWindow, NULL, "rivo grapheditor", NULL);
    if (editor != NULL)
        editorProcedure = (WNDPROC)SetWindowLongPtrA(editor, GWLP_WNDPROC, (LONG_PTR)CountingEditorProc);
}

bool SetUpHost(std::string *error)
{
    std::wstring path = Wide(PluginPathNarrow());
    if (!HostLoadPlugin(path.c_str())) {
        *error = "cannot load " + PluginPathNarrow();
        return false;
    }
    if (!WatchImports(host.plugin)) {
        *error = "the plug-in does not import what the storm watches";
        return false;
    }
    HINSTANCE instance = GetModuleHandleW(NULL);
    if (!HostCreateWindows(instance)) {
        *error = "cannot create the host's windows";
        return false;
    }
    hostWindowAlive = true;
    host.forwardHook = Forwarded;
    // The pointer in a corner where no window of the storm ever lies.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    WatchMessageBoxes();  // the start-up failure's box, closed with OK

    WNDCLASSA coverClass = {};
    coverClass.lpfnWndProc = CoverProc;
    coverClass.hInstance = instance;
    coverClass.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    coverClass.lpszClassName = "rivo storm cover";
    RegisterClassA(&coverClass);
    // cover is a hidden child of the host window. otherWindow is a visible top-level popup at (0,
    // 600), the place ApplyUncover parks it again.
    cover = CreateWindowExA(0, "rivo storm cover", NULL, WS_CHILD, 0, 0, 10, 10, host.pluginWindow, NULL,
                            instance, NULL);
    otherWindow = CreateWindowExA(0, "rivo storm cover", "other", WS_POPUP | WS_VISIBLE, 0, 600, 40, 40, NULL,
                                  NULL, instance, NULL);
    if (cover == NULL || otherWindow == NULL) {
        *error = "cannot create the storm's windows";
        return false;
    }
    return true;
}

void HoldKeys(int32_t held)
{
    // The whole table is replaced, so every key not named here comes out released. Both the
    // generic and the left-hand key are set for each modifier.
    BYTE state[256] = {};
    if (held & 1)
        state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (held & 2)
        state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    if (held & 4)
        state[VK_MENU] = state[VK_LMENU] = 0x80;
    SetKeyboardState(state);
}

void SendToHostWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hostWindowAlive)
        SendMessageW(host.pluginWindow, message, wParam, lParam);
    else
        HostForwardMessage(message, wParam, lParam);  // a host still forwarding what it had queued
}

// What the window system has queued: posted messages, timers, paints. Input
// is the storm's to give, so real mouse and key messages (a window moved
// under the pointer makes one) are dropped rather than dispatched.
void PumpMessages()
{
    MSG message;
    // At most 200 messages are handled per call, so a source that keeps posting cannot hold the
    // loop. Input messages are removed but never dispatched.
    for (int i = 0; i < 200 && PeekMessageW(&message, NULL, 0, 0, PM_REMOVE); i++) {
        bool input = (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) ||
                     (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST);
        if (!input)
            DispatchMessageW(&message);
    }
}


}  // namespace storm
