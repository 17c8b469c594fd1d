// The host's side of the storm: the plug-in loaded into the stand-in host,
// its editor watched for paints, the storm's own windows that cover the
// editor and take the mouse capture from it, and the ways input reaches the
// plug-in.
#ifndef RIVO_STORM_HOST_H
#define RIVO_STORM_HOST_H

#include <stdint.h>

#include <string>

#include <windows.h>

namespace storm {

extern HWND editor;        // the plug-in's editor as the storm last found it
extern HWND otherWindow;   // takes the mouse capture from the editor
extern HWND cover;         // a sibling laid over the editor
extern bool hostWindowAlive;

// What reached the editor and the host's callback since the process began.
struct Counters {
    int64_t paints;
    int64_t paintRequests;  // redraw requests answered during a paint
    int64_t otherOnes;      // other forwarded messages answered 1
    int64_t forwarded;
};
extern Counters counters;

// Loads the plug-in, watches its imports, makes the host's windows and the
// storm's own; false with the reason.
bool SetUpHost(std::string *error);

// Finds the editor a start-up made and counts its paints from then on.
void FindEditor();

// Ctrl (1), Shift (2) and Alt (4) held, or none for 0.
void HoldKeys(int32_t held);

// A message to the host's window, which forwards it to the plug-in; once that
// window is gone, straight to the plug-in, as a host forwards what it had
// queued.
void SendToHostWindow(UINT message, WPARAM wParam, LPARAM lParam);

// Dispatches what the window system has queued, but input.
void PumpMessages();

}  // namespace storm

#endif
