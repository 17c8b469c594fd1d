// The graph the editor shows, as a host learns it: from the plug-in
// window's title, "name [number/count]".
#ifndef RIVO_HOST_SHOWN_GRAPH_H
#define RIVO_HOST_SHOWN_GRAPH_H

#include <stdint.h>
#include <windows.h>

// Its index 0..63 (the number less 1), or 0 when the title says nothing.
int32_t ShownGraph(HWND pluginWindow);

#endif
