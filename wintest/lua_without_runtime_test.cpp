// Lua in the host's process before any script engine brought a runtime: the
// plug-in edits, saves, loads and paints without loading one, even where the
// loader would find lua51.dll, and a module entry called where no runtime
// is loaded loads none from disk, registers nothing and touches nothing.
#include <string>

#include "lua_support.h"
#include "support.h"

namespace {

// In the host, lua51.dll lies where the loader finds it, beside the host's
// program, long before any script runs. Editing, switching graphs, saving,
// loading and painting must not load it: only a script that loads the module
// does.
void EditsSavesLoadsAndPaintsLeaveLuaUnloadedWhereTheLoaderWouldFindIt()
{
    ASSERT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "a test before this one loaded Lua";
    std::wstring folder = LuaFixturePath();
    folder.resize(folder.find_last_of(L'\\'));
    ASSERT_TRUE(SetDllDirectoryW(folder.c_str()));

    Press(200, 100, true);  // Ctrl-click: a point at (200, 100)
    Release(200, 100);
    PaintNow();
    Press(200, 100);  // drag it to (250, 50)
    Move(250, 50);
    Release(250, 50);
    PaintNow();
    const Graph dragged = SaveBlock().graphs[0];
    SendKey(VK_RIGHT);
    PaintNow();
    const int afterRight = CurrentGraphNumber();
    SendKey(VK_LEFT);
    PaintNow();
    GraphSet saved = SaveBlock();
    SendKey(VK_DELETE);
    PaintNow();
    const int32_t afterDelete = SaveBlock().graphs[0].count;
    LoadBlock(saved);
    InvalidateRect(EditorWindow(), NULL, TRUE);
    PaintNow();
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "the plug-in loaded Lua without a script";

    // The steps did what they stand for.
    EXPECT_EQ(dragged.count, 3);
    EXPECT_EQ(dragged.points[1].x, 250);
    EXPECT_EQ(dragged.points[1].y, 50);
    EXPECT_EQ(afterRight, 2);
    EXPECT_EQ(afterDelete, 2);
    EXPECT_EQ(SaveBlock().graphs[0].count, 3);
    // And the runtime was there to be found.
    HMODULE found = LoadLibraryA("lua51.dll");
    EXPECT_NE(found, nullptr) << "lua51.dll was not where the loader looks";
    if (found != NULL)
        FreeLibrary(found);
    SetDllDirectoryW(NULL);
    EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr);
}

const char kPlantedRan[] = "RIVO_PLANTED_LUA51_RAN";

bool PlantedRan()
{
    char value[8];
    return GetEnvironmentVariableA(kPlantedRan, value, sizeof value) != 0;
}

// A runtime is found from where an entry returns to (a module that exports
// the module's Lua functions) or else as a lua51.dll already loaded. A file
// of that name lying in a folder the loader searches, the working folder or
// the plug-in's folder, may be anything, and loading it would run its code
// in the host. Called from this program, which exports no Lua, with no
// lua51.dll loaded and one planted in each of those folders in turn, an
// entry leaves the file unloaded, its DllMain never run, returns no value
// and touches no part of the state.
void AModuleEntryCalledWhereNoRuntimeIsLoadedLoadsNoLua51DllLyingAround()
{
    ASSERT_EQ(GetModuleHandleA("lua51.dll"), nullptr);
    const std::wstring planted = PathBesideProgram(L"..\\planted\\lua51.dll");
    const std::wstring workingFolder = PathBesideProgram(L"planted-working-folder");
    CreateDirectoryW(workingFolder.c_str(), NULL);
    // Left over from a run that stopped half-way, it would be found later.
    DeleteFileW((workingFolder + L"\\lua51.dll").c_str());
    DeleteFileW((FolderOf(PluginPath()) + L"\\lua51.dll").c_str());
    wchar_t saved[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(workingFolder.c_str()));
    SetEnvironmentVariableA(kPlantedRan, NULL);

    for (const std::wstring &folder : {workingFolder, FolderOf(PluginPath())}) {
        const std::wstring where = folder + L"\\lua51.dll";
        SCOPED_TRACE("lua51.dll planted in " + Narrow(folder));
        ASSERT_TRUE(CopyFileW(planted.c_str(), where.c_str(), FALSE)) << Narrow(planted);
        for (const char *entry : {"luaopen_rivo_grapheditor", "luaopen_rivo_grapheditor_jit"}) {
            typedef int (*LuaOpen)(lua_State *L);
            LuaOpen open =
                reinterpret_cast<LuaOpen>(reinterpret_cast<void (*)()>(GetProcAddress(host.plugin, entry)));
            ASSERT_NE(open, nullptr) << entry;
            char untouched[64] = {};
            EXPECT_EQ(open(reinterpret_cast<lua_State *>(untouched)), 0) << entry;
            EXPECT_EQ(std::string(untouched, sizeof untouched), std::string(sizeof untouched, '\0')) << entry;
        }
        EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr) << "the module loaded the lua51.dll lying there";
        EXPECT_FALSE(PlantedRan()) << "the planted lua51.dll's code ran";
        // It was what the loader finds by that name.
        HMODULE found = LoadLibraryA("lua51.dll");
        wchar_t foundPath[MAX_PATH] = L"";
        if (found != NULL)
            GetModuleFileNameW(found, foundPath, MAX_PATH);
        EXPECT_TRUE(found != NULL && PlantedRan() && lstrcmpiW(foundPath, where.c_str()) == 0)
            << "the loader did not find the planted file by name, but " << Narrow(foundPath);
        if (found != NULL)
            FreeLibrary(found);
        SetEnvironmentVariableA(kPlantedRan, NULL);
        EXPECT_EQ(GetModuleHandleA("lua51.dll"), nullptr);
        EXPECT_TRUE(DeleteFileW(where.c_str())) << Narrow(where);
    }
    SetCurrentDirectoryW(saved);
}

}  // namespace

void RegisterLuaWithoutRuntimeTests()
{
    REGISTER_LUA_TEST(EditsSavesLoadsAndPaintsLeaveLuaUnloadedWhereTheLoaderWouldFindIt);
    REGISTER_LUA_TEST(AModuleEntryCalledWhereNoRuntimeIsLoadedLoadsNoLua51DllLyingAround);
}
