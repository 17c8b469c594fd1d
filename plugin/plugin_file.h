// The plug-in file's name. The host loads the plug-in under it, a copy loaded
// as a Lua module looks for the running plug-in by it, and the stand-in host
// and the tests load the file from beside themselves by it. Constants only,
// so that a program that loads the plug-in includes nothing else of it.
#ifndef RIVO_PLUGIN_FILE_H
#define RIVO_PLUGIN_FILE_H

#define RIVO_PLUGIN_FILE_NAME "rivo_grapheditor.auf"

static const char kPluginFileName[] = RIVO_PLUGIN_FILE_NAME;
static const wchar_t kPluginFileNameWide[] = L"" RIVO_PLUGIN_FILE_NAME;

#endif
