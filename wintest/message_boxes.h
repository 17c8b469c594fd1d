// Message boxes in a test process: each is read as it is shown and closed
// with OK, so that no run waits for a click. The plug-in's one box is its
// start-up failure.
#ifndef RIVO_WINTEST_MESSAGE_BOXES_H
#define RIVO_WINTEST_MESSAGE_BOXES_H

#include <string>
#include <vector>

#include <windows.h>

// What the latest boxes showed, read from the box itself.
struct SeenBox {
    int count;
    HWND owner;
    std::string caption;
    std::wstring captionText;
    std::string text;
    std::vector<int> buttons;  // visible buttons' ids
    bool exclamationIcon;
};
extern SeenBox seenBox;

// From now on, every message box of this thread is read into seenBox and
// closed with OK; the hook, for UnhookWindowsHookEx.
HHOOK WatchMessageBoxes();

#endif
