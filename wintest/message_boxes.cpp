/*
 * Installs a thread-local CBT hook that catches each dialog-class window as it is activated,
 * records its owner, caption, visible button IDs, non-empty static text and whether its icon is
 * the stock exclamation icon into the shared seenBox, then posts an OK click so the box closes
 * without user input.
 */
#include "message_boxes.h"

#include <string.h>

// Shared across boxes: count and buttons accumulate, and nothing here resets them.
SeenBox seenBox;

namespace {

BOOL CALLBACK InspectChild(HWND child, LPARAM)
{
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    LONG style = GetWindowLongW(child, GWL_STYLE);
    if (lstrcmpiA(className, "Button") == 0 && (style & WS_VISIBLE))
        seenBox.buttons.push_back(GetDlgCtrlID(child));
    if (lstrcmpiA(className, "Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_ICON) {
            HICON icon = (HICON)SendMessageW(child, STM_GETICON, 0, 0);
            seenBox.exclamationIcon = icon != NULL && icon == LoadIconW(NULL, (LPCWSTR)IDI_EXCLAMATION);
        } else {
            char text[256] = {};
            GetWindowTextA(child, text, sizeof text);
            // Empty statics are skipped; with several texts, the last one enumerated wins.
            if (text[0] != '\0')
                seenBox.text = text;
        }
    }
    return TRUE;
}

// Sees the box as it is activated, reads it and presses OK.
LRESULT CALLBACK WatchForMessageBox(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = (HWND)wParam;
        char className[16] = {};
        GetClassNameA(box, className, sizeof className);
        if (strcmp(className, "#32770") == 0) {
            seenBox.count++;
            seenBox.owner = GetWindow(box, GW_OWNER);
            char caption[256] = {};
            GetWindowTextA(box, caption, sizeof caption);
            seenBox.caption = caption;
            wchar_t captionText[256] = {};
            GetWindowTextW(box, captionText, 256);
            seenBox.captionText = captionText;
            EnumChildWindows(box, InspectChild, 0);
            // Posted rather than sent, so the box finishes activating before OK arrives.
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK));
        }
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

}  // namespace

HHOOK WatchMessageBoxes()
{
    // Watches only boxes raised on the calling thread.
    return SetWindowsHookExW(WH_CBT, WatchForMessageBox, NULL, GetCurrentThreadId());
}
