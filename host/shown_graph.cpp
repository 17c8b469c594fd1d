#include "shown_graph.h"

#include <wchar.h>

int32_t ShownGraph(HWND pluginWindow)
{
    wchar_t title[256] = {};
    GetWindowTextW(pluginWindow, title, 256);
    // The last bracket: the name before it may hold one too.
    const wchar_t *open = wcsrchr(title, L'[');
    int number = 0, count = 0;
    if (open == NULL || swscanf(open, L"[%d/%d]", &number, &count) != 2 || number < 1)
        return 0;
    return number - 1;
}
