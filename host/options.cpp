#include "options.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "plugin_file.h"
#include "project_file.h"

PreviewOptions options;

const char kPreviewHelp[] =
    "usage: rivo_host [options] [PLUGIN]\n"
    "\n"
    "Loads the plug-in PLUGIN (rivo_grapheditor.auf beside the program unless\n"
    "given), opens its window and starts it as the host does, and on every\n"
    "frame the plug-in asks the host to render runs a Lua script and shows what\n"
    "it read in a second window.\n"
    "\n"
    "  --lua DLL            the Lua runtime (lua51.dll beside the program); without\n"
    "                       one the plug-in runs and scripts don't\n"
    "  --script FILE        the script (plot_graph.lua beside the program)\n"
    "  --output FILE        after every frame, what the script read, as text\n"
    "  --open FILE          a project block opened after start-up\n"
    "  --save-on-exit FILE  the project block saved when the program closes\n"
    "  --project FILE       both for one file: opened if it is there, saved on exit\n"
    "  --screenshot FILE    a PNG picture of the plug-in's window and the script's,\n"
    "                       once the first frame has been shown\n"
    "  --exit-when-idle     close once start-up and the first frame are done\n"
    "  -h, --help           this text\n"
    "\n"
    "The script runs whole on every frame and returns what the second window\n"
    "shows: a table of numbers, plotted left to right and shown below as greys;\n"
    "or a function, called once with t = 0 to tell which kind it is. If that\n"
    "gives a number, it is a function of t, plotted from t = 0 to 1 at the\n"
    "editor's 512 columns (t = k / 511). Otherwise (no number, or an error) it\n"
    "is a tone function f(buffer, count): it gets a grey ramp of 512 bytes,\n"
    "buffer[0] to buffer[511], black (0) to white (255) across the columns (an\n"
    "FFI uint8_t array under LuaJIT, a table elsewhere), and the bytes it\n"
    "leaves, over 255, are plotted and shown as greys. Other results are shown\n"
    "as text. The global table preview holds graph (the graph the editor shows,\n"
    "0..63) and frame (the frames rendered so far).\n"
    "\n"
    "A block file is a whole project block or none: anything else given to\n"
    "--open, --project or --save-on-exit is refused and left as it is, as is an\n"
    "--output or --screenshot that names a file the program reads or any file\n"
    "but an earlier one of its own kind (which it replaces).\n"
    "\n"
    "Exit status: 0 when everything asked for worked; 1 when something failed\n"
    "while it ran (each failure is written to stderr, one line each); 2 when\n"
    "an option or a file was refused before anything started.\n";

static void PathBesideProgram(wchar_t *path, const wchar_t *name)
{
    DWORD length = GetModuleFileNameW(NULL, path, kPathSize);
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/')
        length--;
    path[length] = L'\0';
    wcsncat(path, name, kPathSize - length - 1);
}

static void CopyPath(wchar_t *to, const wchar_t *from)
{
    wcsncpy(to, from, kPathSize - 1);
    to[kPathSize - 1] = L'\0';
}

bool ReadOptions(wchar_t *refusal)
{
    PathBesideProgram(options.plugin, kPluginFileNameWide);
    PathBesideProgram(options.lua, L"lua51.dll");
    PathBesideProgram(options.script, L"plot_graph.lua");
    bool openGiven = false, saveGiven = false, projectGiven = false;
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv != NULL && i < argc; i++) {
        const wchar_t *option = argv[i];
        if (wcscmp(option, L"-h") == 0 || wcscmp(option, L"--help") == 0) {
            options.help = true;
            return true;
        }
        if (wcscmp(option, L"--exit-when-idle") == 0) {
            options.exitWhenIdle = true;
            continue;
        }
        if (option[0] != L'-') {
            CopyPath(options.plugin, option);
            continue;
        }
        wchar_t *target = NULL;
        if (wcscmp(option, L"--lua") == 0) {
            target = options.lua;
            options.luaGiven = true;
        } else if (wcscmp(option, L"--script") == 0) {
            target = options.script;
        } else if (wcscmp(option, L"--output") == 0) {
            target = options.output;
        } else if (wcscmp(option, L"--open") == 0) {
            target = options.open;
            openGiven = true;
        } else if (wcscmp(option, L"--save-on-exit") == 0) {
            target = options.saveOnExit;
            saveGiven = true;
        } else if (wcscmp(option, L"--project") == 0) {
            target = options.open;
            projectGiven = true;
        } else if (wcscmp(option, L"--screenshot") == 0) {
            target = options.picture;
        } else {
            swprintf(refusal, kRefusalSize, L"unknown option %ls (see --help)", option);
            return false;
        }
        // A value that is empty or another option is a missing one: a file
        // of that name is far less likely than a forgotten name.
        const wchar_t *value = i + 1 < argc ? argv[i + 1] : NULL;
        if (value == NULL || value[0] == L'\0' || wcsncmp(value, L"--", 2) == 0) {
            swprintf(refusal, kRefusalSize, L"%ls needs a file (see --help)", option);
            return false;
        }
        CopyPath(target, value);
        if (target == options.open)
            options.openIfPresent = projectGiven && !openGiven;
        i++;
    }
    if (projectGiven && (openGiven || saveGiven)) {
        swprintf(refusal, kRefusalSize, L"--project is --open and --save-on-exit for one file; give either it or them");
        return false;
    }
    if (projectGiven)
        CopyPath(options.saveOnExit, options.open);
    return true;
}

// --- The files ---------------------------------------------------------------

// Where a path stands.
enum PathKind { kPathFree, kPathNoFolder, kPathFolder, kPathFile, kPathUnknown };

static PathKind Inspect(const wchar_t *path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return kPathFree;
        return error == ERROR_PATH_NOT_FOUND ? kPathNoFolder : kPathUnknown;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? kPathFolder : kPathFile;
}

static void Refuse(wchar_t *refusal, const wchar_t *option, const wchar_t *path, const wchar_t *why)
{
    swprintf(refusal, kRefusalSize, L"%ls %ls: %ls", option, path, why);
}

static bool CheckToRead(const wchar_t *option, const wchar_t *path, wchar_t *refusal)
{
    switch (Inspect(path)) {
    case kPathFile: {
        FILE *file = _wfopen(path, L"rb");
        if (file != NULL) {
            fclose(file);
            return true;
        }
        break;
    }
    case kPathFree:
    case kPathNoFolder:
        Refuse(refusal, option, path, L"no such file");
        return false;
    case kPathFolder:
        Refuse(refusal, option, path, L"a folder, not a file");
        return false;
    case kPathUnknown:
        break;
    }
    Refuse(refusal, option, path, L"cannot be read");
    return false;
}

// A file the preview writes whole, again and again: there may be none yet,
// in a folder that exists, or an empty file, or one that begins as the
// preview's own do (one of starts); anything else is someone's file.
static bool CheckToReplace(const wchar_t *option, const wchar_t *path, const char *const *starts, int startCount,
                           const wchar_t *kind, wchar_t *refusal)
{
    switch (Inspect(path)) {
    case kPathFree:
        return true;
    case kPathNoFolder:
        Refuse(refusal, option, path, L"its folder does not exist");
        return false;
    case kPathFolder:
        Refuse(refusal, option, path, L"a folder, not a file");
        return false;
    case kPathUnknown:
        Refuse(refusal, option, path, L"cannot be read");
        return false;
    case kPathFile:
        break;
    }
    char start[16] = {};
    FILE *file = _wfopen(path, L"rb");
    if (file == NULL) {
        Refuse(refusal, option, path, L"cannot be read");
        return false;
    }
    size_t size = fread(start, 1, sizeof start, file);
    fclose(file);
    if (size == 0)
        return true;
    for (int i = 0; i < startCount; i++) {
        size_t length = strlen(starts[i]);
        if (size >= length && memcmp(start, starts[i], length) == 0)
            return true;
    }
    wchar_t why[160];
    swprintf(why, sizeof why / sizeof why[0], L"not %ls; left as it is", kind);
    Refuse(refusal, option, path, why);
    return false;
}

// Two names of one file: the same full path (Windows paths ignore case), or
// the same file reached by two paths.
static bool SameFile(const wchar_t *one, const wchar_t *other)
{
    static wchar_t fullOne[kPathSize], fullOther[kPathSize];
    if (GetFullPathNameW(one, kPathSize, fullOne, NULL) == 0 ||
        GetFullPathNameW(other, kPathSize, fullOther, NULL) == 0)
        return _wcsicmp(one, other) == 0;
    if (_wcsicmp(fullOne, fullOther) == 0)
        return true;
    HANDLE files[2];
    BY_HANDLE_FILE_INFORMATION info[2];
    const wchar_t *paths[2] = {fullOne, fullOther};
    bool same = true;
    for (int i = 0; i < 2; i++) {
        files[i] = CreateFileW(paths[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
        same = same && files[i] != INVALID_HANDLE_VALUE && GetFileInformationByHandle(files[i], &info[i]);
    }
    same = same && info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
    for (int i = 0; i < 2; i++) {
        if (files[i] != INVALID_HANDLE_VALUE)
            CloseHandle(files[i]);
    }
    return same;
}

// What the preview writes never takes the place of a file it uses.
static bool CheckNotUsed(const wchar_t *option, const wchar_t *path, wchar_t *refusal)
{
    const wchar_t *read[] = {options.plugin, options.lua, options.script, options.open};
    for (const wchar_t *used : read) {
        if (used[0] != L'\0' && SameFile(path, used)) {
            Refuse(refusal, option, path, L"that file is one the preview reads");
            return false;
        }
    }
    if (options.saveOnExit[0] != L'\0' && SameFile(path, options.saveOnExit)) {
        Refuse(refusal, option, path, L"that file is where the project block is saved");
        return false;
    }
    return true;
}

bool CheckOptionFiles(wchar_t *refusal)
{
    if (!CheckToRead(L"--script", options.script, refusal))
        return false;
    const wchar_t *blockOption = options.openIfPresent ? L"--project" : L"--open";
    wchar_t why[kProjectWhySize];
    if (options.open[0] != L'\0' &&
        !(options.openIfPresent ? CheckBlockToReplace(options.open, why) : CheckBlockToOpen(options.open, why))) {
        Refuse(refusal, blockOption, options.open, why);
        return false;
    }
    if (options.saveOnExit[0] != L'\0' && !options.openIfPresent && !CheckBlockToReplace(options.saveOnExit, why)) {
        Refuse(refusal, L"--save-on-exit", options.saveOnExit, why);
        return false;
    }
    // An output begins with its first line, "runtime ", or with "frame " as
    // outputs did before the runtime was named.
    static const char *const kOutputStarts[] = {"runtime ", "frame "};
    static const char *const kPictureStarts[] = {"\x89PNG\r\n\x1a\n"};
    if (options.output[0] != L'\0' &&
        !(CheckNotUsed(L"--output", options.output, refusal) &&
          CheckToReplace(L"--output", options.output, kOutputStarts, 2, L"an earlier output of the script", refusal)))
        return false;
    if (options.picture[0] != L'\0' &&
        !(CheckNotUsed(L"--screenshot", options.picture, refusal) &&
          CheckToReplace(L"--screenshot", options.picture, kPictureStarts, 1, L"a PNG picture", refusal)))
        return false;
    if (options.output[0] != L'\0' && options.picture[0] != L'\0' && SameFile(options.output, options.picture)) {
        swprintf(refusal, kRefusalSize, L"--output and --screenshot name the same file %ls", options.output);
        return false;
    }
    return true;
}
