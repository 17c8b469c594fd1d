/*
 * Reroutes chosen gdi32 and user32 imports of a given module through wrappers that count, record
 * and check each call before passing it to the real function. WatchImports swaps each import slot
 * for a wrapper and keeps the old pointer in a Real holder that the wrapper then calls; calls the
 * module made before that go unseen. The wrappers record the pens, brushes, windows and menus the
 * module makes, and the Live counters later report how many of these still exist. Check records
 * window calls on null, dead or foreign windows in importWatch.strayCalls and lastStray, and
 * refusePens and refuseBrushes make pen and brush creation fail on demand.
 */
#include "import_watch.h"

#include <stdio.h>
#include <string.h>

#include <vector>

ImportWatch importWatch;

namespace {

// gdiObjects drops an entry when a watched DeleteObject succeeds; windows and menus drop theirs
// only when LiveWindowsOfPlugin or LiveMenusOfPlugin prunes dead handles.
std::vector<HGDIOBJ> gdiObjects;  // made by the DLL, not deleted yet
std::vector<HWND> windows;        // made by the DLL
std::vector<HMENU> menus;         // loaded by the DLL

// Redirect deduces Function from both the holder and the wrapper, so each wrapper must have
// exactly the system function's type.
template <typename Function>
struct Real {
    Function function;
};

Real<decltype(&CreatePen)> realCreatePen;
Real<decltype(&CreateSolidBrush)> realCreateSolidBrush;
Real<decltype(&DeleteObject)> realDeleteObject;
Real<decltype(&SelectObject)> realSelectObject;
Real<decltype(&BeginPaint)> realBeginPaint;
Real<decltype(&EndPaint)> realEndPaint;
Real<decltype(&CreateWindowExA)> realCreateWindowExA;
Real<decltype(&DestroyWindow)> realDestroyWindow;
Real<decltype(&InvalidateRect)> realInvalidateRect;
Real<decltype(&SetWindowTextA)> realSetWindowTextA;
Real<decltype(&SendMessageA)> realSendMessageA;
Real<decltype(&SetMenu)> realSetMenu;
Real<decltype(&LoadMenuA)> realLoadMenuA;
Real<decltype(&SetCapture)> realSetCapture;
Real<decltype(&ReleaseCapture)> realReleaseCapture;
Real<decltype(&SetWindowPos)> realSetWindowPos;
Real<decltype(&MessageBoxA)> realMessageBoxA;

bool Made(HWND window)
{
    for (HWND made : windows)
        if (made == window)
            return true;
    return false;
}

// A call on window: it must be a live window, and one the DLL made where
// only its own windows are its business.
void Check(const char *call, HWND window, bool mustBeOwn)
{
    // Every checked call is counted, clean or not, so a test can tell that no window call happened
    // at all.
    importWatch.windowCalls++;
    const char *why = NULL;
    // The first reason that applies wins, in the order null, dead, not made by the plug-in.
    if (window == NULL)
        why = "a null window";
    else if (!IsWindow(window))
        why = "a window that no longer exists";
    else if (mustBeOwn && !Made(window))
        why = "a window the plug-in did not make";
    if (why == NULL)
        return;
    importWatch.strayCalls++;
    // Only the latest stray is kept; each one overwrites the last, cut to the buffer's size.
    snprintf(importWatch.lastStray, sizeof importWatch.lastStray, "%s on %s (%p)", call, why, (void *)window);
}

HPEN WINAPI WatchCreatePen(int style, int width, COLORREF colour)
{
    // With refusePens at 2, the next two calls return NULL without creating a pen and the third
    // succeeds; refused calls do not count in gdiCreated.
    if (importWatch.refusePens > 0) {
        importWatch.refusePens--;
        return NULL;
    }
    HPEN pen = realCreatePen.function(style, width, colour);
    if (pen != NULL) {
        importWatch.gdiCreated++;
        gdiObjects.push_back(pen);
    }
    return pen;
}

HBRUSH WINAPI WatchCreateSolidBrush(COLORREF colour)
{
    if (importWatch.refuseBrushes > 0) {
        importWatch.refuseBrushes--;
        return NULL;
    }
    HBRUSH brush = realCreateSolidBrush.function(colour);
    if (brush != NULL) {
        importWatch.gdiCreated++;
        gdiObjects.push_back(brush);
    }
    return brush;
}

BOOL WINAPI WatchDeleteObject(HGDIOBJ object)
{
    // The real call comes first, and only a successful delete of a recorded handle is counted, so
    // deleting an object the plug-in did not make passes through uncounted.
    BOOL deleted = realDeleteObject.function(object);
    for (size_t i = 0; deleted && i < gdiObjects.size(); i++)
        if (gdiObjects[i] == object) {
            gdiObjects.erase(gdiObjects.begin() + i);
            importWatch.gdiDeleted++;
            break;
        }
    return deleted;
}

HGDIOBJ WINAPI WatchSelectObject(HDC dc, HGDIOBJ object)
{
    // Painting with a pen or brush it no longer has.
    if (object == NULL) {
        importWatch.strayCalls++;
        snprintf(importWatch.lastStray, sizeof importWatch.lastStray, "SelectObject with no object");
    }
    return realSelectObject.function(dc, object);
}

HDC WINAPI WatchBeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    Check("BeginPaint", window, true);
    // paintsOpen goes up here and down in WatchEndPaint, so a nonzero value after a message means
    // a paint left unended; paintsBegun only grows.
    importWatch.paintsOpen++;
    importWatch.paintsBegun++;
    return realBeginPaint.function(window, paint);
}

BOOL WINAPI WatchEndPaint(HWND window, const PAINTSTRUCT *paint)
{
    importWatch.paintsOpen--;
    return realEndPaint.function(window, paint);
}

HWND WINAPI WatchCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR name, DWORD style, int x, int y,
                                 int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                 LPVOID parameter)
{
    HWND window = realCreateWindowExA.function(exStyle, className, name, style, x, y, width, height, parent,
                                               menu, instance, parameter);
    // Only windows made through this import are recorded, and Check treats all others as not the
    // plug-in's.
    if (window != NULL)
        windows.push_back(window);
    return window;
}

BOOL WINAPI WatchDestroyWindow(HWND window)
{
    Check("DestroyWindow", window, true);
    return realDestroyWindow.function(window);
}

BOOL WINAPI WatchInvalidateRect(HWND window, const RECT *rect, BOOL erase)
{
    // A null window here would invalidate every window on the desktop.
    Check("InvalidateRect", window, true);
    importWatch.invalidations++;
    return realInvalidateRect.function(window, rect, erase);
}

BOOL WINAPI WatchSetWindowTextA(HWND window, LPCSTR text)
{
    // This wrapper and those for SendMessageA, SetMenu and SetWindowPos pass mustBeOwn as false
    // because their calls may target the host's plug-in window.
    Check("SetWindowTextA", window, false);
    return realSetWindowTextA.function(window, text);
}

LRESULT WINAPI WatchSendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Check("SendMessageA", window, false);
    return realSendMessageA.function(window, message, wParam, lParam);
}

BOOL WINAPI WatchSetMenu(HWND window, HMENU menu)
{
    Check("SetMenu", window, false);
    return realSetMenu.function(window, menu);
}

HMENU WINAPI WatchLoadMenuA(HINSTANCE instance, LPCSTR name)
{
    HMENU menu = realLoadMenuA.function(instance, name);
    if (menu != NULL)
        menus.push_back(menu);
    return menu;
}

HWND WINAPI WatchSetCapture(HWND window)
{
    Check("SetCapture", window, true);
    return realSetCapture.function(window);
}

BOOL WINAPI WatchReleaseCapture()
{
    // Releasing takes the capture from whichever window holds it.
    HWND holder = GetCapture();
    // With no capture held, releasing is not a window call and is not checked.
    if (holder != NULL)
        Check("ReleaseCapture", holder, true);
    return realReleaseCapture.function();
}

BOOL WINAPI WatchSetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
{
    Check("SetWindowPos", window, false);
    return realSetWindowPos.function(window, after, x, y, width, height, flags);
}

int WINAPI WatchMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // Counted only; the owner is not checked, since a null owner is a valid argument here.
    importWatch.messageBoxes++;
    return realMessageBoxA.function(owner, text, caption, type);
}

// The import slot of dll!name in module, or NULL.
void **FindImport(HMODULE module, const char *dll, const char *name)
{
    BYTE *base = (BYTE *)module;
    // e_lfanew gives the offset of the NT headers; the import directory's address is relative to
    // the module's base.
    IMAGE_NT_HEADERS *headers = (IMAGE_NT_HEADERS *)(base + ((IMAGE_DOS_HEADER *)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return NULL;
    for (IMAGE_IMPORT_DESCRIPTOR *entry = (IMAGE_IMPORT_DESCRIPTOR *)(base + directory.VirtualAddress);
         entry->Name != 0; entry++) {
        // The DLL name is compared without case, the function name with it.
        if (lstrcmpiA((const char *)(base + entry->Name), dll) != 0)
            continue;
        // Names come from OriginalFirstThunk when present, else from FirstThunk. The two arrays
        // are walked in step, so the name at each index belongs to the slot at the same index.
        DWORD namesAt = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
        IMAGE_THUNK_DATA *names = (IMAGE_THUNK_DATA *)(base + namesAt);
        IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; names++, slots++) {
            // Imports by ordinal have no name to match and are skipped, so such a function is
            // never found.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            IMAGE_IMPORT_BY_NAME *byName = (IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
            if (strcmp((const char *)byName->Name, name) == 0)
                return (void **)&slots->u1.Function;
        }
    }
    return NULL;
}

template <typename Function>
bool Redirect(HMODULE module, const char *dll, const char *name, Real<Function> *real, Function watch)
{
    void **slot = FindImport(module, dll, name);
    if (slot == NULL)
        return false;
    DWORD protection;
    // Import slots may lie in read-only memory; the slot is made writable for the swap and its old
    // protection is put back afterwards.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return false;
    // The real pointer is taken before the slot is overwritten, so the wrapper always has a
    // function to call.
    real->function = reinterpret_cast<Function>(*slot);
    *slot = reinterpret_cast<void *>(watch);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

}  // namespace

bool WatchImports(HMODULE module)
{
    // &= rather than && tries every redirect even after one fails; the result is false if any
    // function is not imported by name or its slot cannot be made writable.
    bool all = true;
    all &= Redirect(module, "gdi32.dll", "CreatePen", &realCreatePen, &WatchCreatePen);
    all &= Redirect(module, "gdi32.dll", "CreateSolidBrush", &realCreateSolidBrush, &WatchCreateSolidBrush);
    all &= Redirect(module, "gdi32.dll", "DeleteObject", &realDeleteObject, &WatchDeleteObject);
    all &= Redirect(module, "gdi32.dll", "SelectObject", &realSelectObject, &WatchSelectObject);
    all &= Redirect(module, "user32.dll", "BeginPaint", &realBeginPaint, &WatchBeginPaint);
    all &= Redirect(module, "user32.dll", "EndPaint", &realEndPaint, &WatchEndPaint);
    all &= Redirect(module, "user32.dll", "CreateWindowExA", &realCreateWindowExA, &WatchCreateWindowExA);
    all &= Redirect(module, "user32.dll", "DestroyWindow", &realDestroyWindow, &WatchDestroyWindow);
    all &= Redirect(module, "user32.dll", "InvalidateRect", &realInvalidateRect, &WatchInvalidateRect);
    all &= Redirect(module, "user32.dll", "SetWindowTextA", &realSetWindowTextA, &WatchSetWindowTextA);
    all &= Redirect(module, "user32.dll", "SendMessageA", &realSendMessageA, &WatchSendMessageA);
    all &= Redirect(module, "user32.dll", "SetMenu", &realSetMenu, &WatchSetMenu);
    all &= Redirect(module, "user32.dll", "LoadMenuA", &realLoadMenuA, &WatchLoadMenuA);
    all &= Redirect(module, "user32.dll", "SetCapture", &realSetCapture, &WatchSetCapture);
    all &= Redirect(module, "user32.dll", "ReleaseCapture", &realReleaseCapture, &WatchReleaseCapture);
    all &= Redirect(module, "user32.dll", "SetWindowPos", &realSetWindowPos, &WatchSetWindowPos);
    all &= Redirect(module, "user32.dll", "MessageBoxA", &realMessageBoxA, &WatchMessageBoxA);
    return all;
}

int32_t LiveGdiObjectsOfPlugin()
{
    int32_t live = 0;
    for (HGDIOBJ object : gdiObjects)
        live += GetObjectType(object) != 0;
    return live;
}

// Dead handles are forgotten, so that a value the system hands out again
// to someone else's window or menu is not counted as the plug-in's.
int32_t LiveWindowsOfPlugin()
{
    // Walking backwards lets erase remove an entry without skipping the one after it.
    for (size_t i = windows.size(); i-- > 0;)
        if (!IsWindow(windows[i]))
            windows.erase(windows.begin() + i);
    return (int32_t)windows.size();
}

int32_t LiveMenusOfPlugin()
{
    for (size_t i = menus.size(); i-- > 0;)
        if (!IsMenu(menus[i]))
            menus.erase(menus.begin() + i);
    return (int32_t)menus.size();
}

int32_t GuiResources(DWORD which)
{
    // GetGuiResources returns 0 both as a real count and on failure, so the error is cleared
    // first; -1 means the call is not implemented, and any other failure still reads as 0.
    SetLastError(0);
    DWORD count = GetGuiResources(GetCurrentProcess(), which);
    if (count == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
        return -1;
    return (int32_t)count;
}
