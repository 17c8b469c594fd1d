// The help menu's resource id and its items' command ids: menu.rc builds the
// menu from them and FilterWndProc answers them. Plain macros, so that the
// resource compiler reads them as well.
#ifndef RIVO_PLUGIN_PLUGIN_MENU_H
#define RIVO_PLUGIN_PLUGIN_MENU_H

#define IDR_HELP_MENU 101
#define IDM_MOVE_POINT 40005        // help text only
#define IDM_ADD_DELETE_POINT 40004  // help text only
#define IDM_PREVIOUS_GRAPH 40007
#define IDM_NEXT_GRAPH 40008
#define IDM_RESET_GRAPH 40009

#endif
