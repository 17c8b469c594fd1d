/*
 * Turns the command line into the shared options, then judges the files they name before anything
 * starts. ReadOptions fills in default paths beside the program and walks the arguments once. It
 * refuses an unknown option, a missing value, or --project mixed with --open or --save-on-exit.
 * CheckOptionFiles applies the rules of file_rules.h to each file given and writes the first
 * refusal, as option, path and reason, into refusal. It also refuses any file to be written that
 * is the same file as one the program reads or saves.
 */
#include "options.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "plugin_file.h"

// The one set of options, filled by ReadOptions and read by the rest of the program.
PreviewOptions options;

// Printed as it stands by --help; its 8448 bytes is kBlockSize, 64 records of 132 bytes.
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
    "A block file is a whole project block or none: 8448 bytes of 64 graphs,\n"
    "each of 2 to 32 points from x = 0 to 511, as the plug-in saves them.\n"
    "Anything else given to --open, --project or --save-on-exit is refused,\n"
    "naming the first graph that is wrong, and left as it is, as is an\n"
    "--output or --screenshot that names a file the program reads or any file\n"
    "but an earlier one of its own kind (which it replaces).\n"
    "\n"
    "Exit status: 0 when everything asked for worked; 1 when something failed\n"
    "while it ran (each failure is written to stderr, one line each); 2 when\n"
    "an option or a file was refused before anything started.\n";

// Cuts the program's own path after its last backslash or slash and appends name, so
// C:\tools\rivo_host.exe with lua51.dll gives C:\tools\lua51.dll; if the path cannot be read,
// length is 0 and name stands alone.
static void PathBesideProgram(wchar_t *path, const wchar_t *name)
{
    DWORD length = GetModuleFileNameW(NULL, path, kPathSize);
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/')
        length--;
    path[length] = L'\0';
    // wcsncat appends at most the room left after length characters, then adds the terminator
    // itself.
    wcsncat(path, name, kPathSize - length - 1);
}

bool ReadOptions(wchar_t *refusal)
{
    // Defaults come first, so that options on the command line replace them.
    PathBesideProgram(options.plugin, kPluginFileNameWide);
    PathBesideProgram(options.lua, L"lua51.dll");
    PathBesideProgram(options.script, L"plot_graph.lua");
    bool openGiven = false, saveGiven = false, projectGiven = false;
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // If the command line cannot be split, argv is NULL and the defaults stand.
    for (int i = 1; argv != NULL && i < argc; i++) {
        const wchar_t *option = argv[i];
        // Help stops the reading at once; nothing after it is read or refused.
        if (wcscmp(option, L"-h") == 0 || wcscmp(option, L"--help") == 0) {
            options.help = true;
            return true;
        }
        if (wcscmp(option, L"--exit-when-idle") == 0) {
            options.exitWhenIdle = true;
            continue;
        }
        // Any argument that does not begin with a dash names the plug-in; if two are given, the
        // last one wins.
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
            // --project fills open just as --open does; saveOnExit gets the same path only after
            // the loop.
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
        // Only a leading double dash counts as another option, so a value such as -x is taken as a
        // file name.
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

static void Refuse(wchar_t *refusal, const wchar_t *option, const wchar_t *path, const wchar_t *why)
{
    // Gives a line such as "--open x.block: no such file".
    swprintf(refusal, kRefusalSize, L"%ls %ls: %ls", option, path, why);
}

// What the preview writes never takes the place of a file it uses.
static bool CheckNotUsed(const wchar_t *option, const wchar_t *path, wchar_t *refusal)
{
    // Empty names are skipped: open is empty unless --open or --project gave it.
    const wchar_t *read[] = {options.plugin, options.lua, options.script, options.open};
    for (const wchar_t *used : read) {
        if (used[0] != L'\0' && SameFile(path, used)) {
            Refuse(refusal, option, path, L"that file is one the preview reads");
            return false;
        }
    }
    // saveOnExit is checked on its own, so the reason says that the block is saved there.
    if (options.saveOnExit[0] != L'\0' && SameFile(path, options.saveOnExit)) {
        Refuse(refusal, option, path, L"that file is where the project block is saved");
        return false;
    }
    return true;
}

// A file the option names, by one of the rules of file_rules.h.
static bool CheckFile(const wchar_t *option, const wchar_t *path, bool (*rule)(const wchar_t *, wchar_t *),
                      wchar_t *refusal)
{
    wchar_t why[kWhySize];
    if (rule(path, why))
        return true;
    Refuse(refusal, option, path, why);
    return false;
}

// What the preview writes: a file it does not use, that is new or an
// earlier one of that kind of its own.
static bool CheckOwnFile(const wchar_t *option, const wchar_t *path, OwnFile kind, wchar_t *refusal)
{
    wchar_t why[kWhySize];
    // Use is checked first, so even an earlier output of the preview's own is refused when the
    // program also reads or saves that file.
    if (!CheckNotUsed(option, path, refusal))
        return false;
    if (CheckOwnFileToReplace(path, kind, why))
        return true;
    Refuse(refusal, option, path, why);
    return false;
}

bool CheckOptionFiles(wchar_t *refusal)
{
    // The checks run in this order and stop at the first refusal; the script must always be
    // readable, because it has a default even when none is given.
    if (!CheckFile(L"--script", options.script, CheckFileToRead, refusal))
        return false;
    // Under --project a missing block is allowed, because it is saved on exit; --open alone needs
    // a whole block to be there.
    if (options.open[0] != L'\0' &&
        !(options.openIfPresent ? CheckFile(L"--project", options.open, CheckBlockToReplace, refusal)
                                : CheckFile(L"--open", options.open, CheckBlockToOpen, refusal)))
        return false;
    // Under --project, saveOnExit is the same path as open and was checked just above.
    if (options.saveOnExit[0] != L'\0' && !options.openIfPresent &&
        !CheckFile(L"--save-on-exit", options.saveOnExit, CheckBlockToReplace, refusal))
        return false;
    if (options.output[0] != L'\0' && !CheckOwnFile(L"--output", options.output, kOwnOutput, refusal))
        return false;
    if (options.picture[0] != L'\0' && !CheckOwnFile(L"--screenshot", options.picture, kOwnPicture, refusal))
        return false;
    // Each can pass alone as a new file, so giving both the same name is caught here.
    if (options.output[0] != L'\0' && options.picture[0] != L'\0' && SameFile(options.output, options.picture)) {
        swprintf(refusal, kRefusalSize, L"--output and --screenshot name the same file %ls", options.output);
        return false;
    }
    return true;
}
