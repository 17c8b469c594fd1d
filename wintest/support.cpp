/*
 * Support for the plug-in's tests. HostEnvironment::SetUp loads and starts the plug-in once for
 * the whole process and records in startUp what happened, including two start-ups first refused a
 * pen or a brush. The helpers send synchronous window messages to the host and editor windows,
 * read the title, save and load the graph set, and capture the editor's pixels. PluginTest::SetUp
 * brings each test back to the default graphs, graph 1 shown and nothing waiting for a paint. All
 * of them share the host and importWatch globals.
 */
#include "support.h"

#include <stdio.h>
#include <string.h>

#include "graph_reference.h"
#include "import_watch.h"
#include "message_boxes.h"
#include "plugin_file.h"
#include "title.h"

StartUpRecord startUp;

static std::wstring pluginPath;

std::wstring PathBesideProgram(const wchar_t *name)
{
    wchar_t path[MAX_PATH * 2];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH * 2);
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/')
        length--;
    return std::wstring(path, length) + name;
}

void SetPluginPath(const wchar_t *path)
{
    pluginPath = path;
}

std::wstring PluginPath()
{
    // An empty path means none was set, and the file beside the program is used.
    return pluginPath.empty() ? PathBesideProgram(kPluginFileNameWide) : pluginPath;
}

int StartUpWatchingForTheBox()
{
    // seenBox is reset before the hook is installed, so it holds only a box from this start-up.
    seenBox = SeenBox();
    HHOOK hook = WatchMessageBoxes();
    int result = HostStartPlugin();
    UnhookWindowsHookEx(hook);
    return result;
}

// A start-up for which the system refuses the next pen or brush (refusals
// names which), as one out of resources would.
static RefusedStartUpRecord StartUpRefused(int32_t *refusals)
{
    RefusedStartUpRecord record;
    // These snapshots are taken before the start-up, so the record can show what the refused
    // start-up made, changed or left behind.
    int32_t made = importWatch.gdiCreated;
    std::string title = TitleBytes();
    GraphSet graphs;
    HostSaveProject(&graphs, NULL);
    *refusals = 1;
    record.result = StartUpWatchingForTheBox();
    *refusals = 0;
    record.box = seenBox;
    record.pensAndBrushesMade = importWatch.gdiCreated - made;
    record.pensAndBrushesLeft = LiveGdiObjectsOfPlugin();
    record.menusLeft = LiveMenusOfPlugin();
    record.windowsLeft = LiveWindowsOfPlugin();
    record.titleKept = TitleBytes() == title;
    GraphSet after;
    HostSaveProject(&after, NULL);
    record.graphsKept = memcmp(&after, &graphs, sizeof after) == 0;
    return record;
}

void HostEnvironment::SetUp()
{
    startUp.loaded = HostLoadPlugin(PluginPath().c_str());
    ASSERT_TRUE(startUp.loaded) << "cannot load the plug-in";
    // The descriptor is copied right after the load, before any start-up can change it.
    memcpy(&startUp.descriptorAtLoad, host.table, sizeof startUp.descriptorAtLoad);
    // Every test can then tell what the plug-in made, freed and touched.
    ASSERT_TRUE(WatchImports(host.plugin));
    ASSERT_TRUE(HostCreateWindows(GetModuleHandleW(NULL)));
    // A start-up that fails for want of a pen or a brush registers nothing,
    // so the start-up after them still runs the plug-in.
    startUp.withoutPen = StartUpRefused(&importWatch.refusePens);
    startUp.withoutBrush = StartUpRefused(&importWatch.refuseBrushes);
    // The third start-up runs with no refusal, so it is the one the tests use.
    startUp.result = HostStartPlugin();
    char title[512] = {};
    GetWindowTextA(host.pluginWindow, title, sizeof title);
    startUp.title = title;
    // A size HostSaveProject leaves unwritten stays at -1.
    startUp.savedSize = -1;
    HostSaveProject(NULL, &startUp.savedSize);
    HostSaveProject(&startUp.block, NULL);
    // Let the new windows settle: everything that start-up left pending is
    // painted here, not inside a test.
    MSG message;
    // At most 1000 messages are handled, so a window that keeps posting cannot hold up the set-up.
    for (int round = 0; round < 1000 && PeekMessageW(&message, NULL, 0, 0, PM_REMOVE); round++)
        DispatchMessageW(&message);
    RedrawWindow(host.pluginWindow, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

HWND EditorWindow()
{
    return FindWindowExA(host.pluginWindow, NULL, "rivo grapheditor", NULL);
}

LRESULT SendKey(WPARAM key, LPARAM lParam)
{
    return SendMessageW(host.pluginWindow, WM_KEYDOWN, key, lParam);
}

LRESULT SendCommand(WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(host.pluginWindow, WM_COMMAND, wParam, lParam);
}

LPARAM MousePosition(int x, int y)
{
    // Each coordinate goes through int16_t, so a negative one keeps its 16-bit two's complement: x
    // = -1 becomes 0xFFFF, which reads back as -1.
    return MAKELPARAM((WORD)(int16_t)x, (WORD)(int16_t)y);
}

void Press(int x, int y, bool ctrl)
{
    SendMessageW(EditorWindow(), WM_LBUTTONDOWN, MK_LBUTTON | (ctrl ? MK_CONTROL : 0), MousePosition(x, y));
}

void Move(int x, int y, WPARAM buttons)
{
    SendMessageW(EditorWindow(), WM_MOUSEMOVE, buttons, MousePosition(x, y));
}

void Release(int x, int y)
{
    // wParam 0 says no button or key is held.
    SendMessageW(EditorWindow(), WM_LBUTTONUP, 0, MousePosition(x, y));
}

bool EditorNeedsPaint()
{
    // GetUpdateRect with no rectangle returns nonzero only when the update region is not empty.
    return GetUpdateRect(EditorWindow(), NULL, FALSE) != FALSE;
}

RECT EditorUpdateRect()
{
    RECT rect = {};
    GetUpdateRect(EditorWindow(), &rect, FALSE);
    return rect;
}

void PaintNow()
{
    RedrawWindow(host.pluginWindow, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

std::string TitleBytes()
{
    char title[512] = {};
    GetWindowTextA(host.pluginWindow, title, sizeof title);
    return title;
}

std::wstring TitleText()
{
    wchar_t title[512] = {};
    GetWindowTextW(host.pluginWindow, title, 512);
    return title;
}

int CurrentGraphNumber()
{
    return GraphNumberInTitle(TitleBytes());
}

void ShowGraph(int number)
{
    // A title a test overwrote tells nothing: walk to graph 1, which
    // rewrites it.
    if (CurrentGraphNumber() == 0)
        for (int step = 0; step < 64; step++)
            SendKey(VK_LEFT);
    // The loops stop after 70 presses even if the title never reaches the number. Going from 5 to
    // 2 takes three Left presses.
    for (int step = 0; step < 70 && CurrentGraphNumber() > number; step++)
        SendKey(VK_LEFT);
    for (int step = 0; step < 70 && CurrentGraphNumber() < number; step++)
        SendKey(VK_RIGHT);
}

GraphSet SaveBlock()
{
    GraphSet set;
    // The fill makes bytes the save leaves unwritten show as 0xAB instead of zeros that could
    // match a default block.
    memset(&set, 0xAB, sizeof set);
    HostSaveProject(&set, NULL);
    return set;
}

void LoadBlock(const GraphSet &set, int32_t size)
{
    HostLoadProject((void *)&set, size);
}

GraphSet DefaultBlock()
{
    GraphSet set;
    // Zeroing first keeps every byte not set by a curve at zero, so whole-block byte comparisons
    // are exact.
    memset(&set, 0, sizeof set);
    for (Graph &graph : set.graphs) {
        reference::Curve curve = reference::AsCurve(graph);
        reference::Reset(&curve);
        reference::StoreCurve(curve, &graph);
    }
    return set;
}

Graph MakeGraph(std::initializer_list<GraphPoint> points)
{
    Graph graph;
    memset(&graph, 0, sizeof graph);
    for (const GraphPoint &point : points)
        graph.points[graph.count++] = point;
    return graph;
}

void LoadShownGraph(const Graph &graph)
{
    GraphSet set = SaveBlock();
    set.graphs[CurrentGraphNumber() - 1] = graph;
    LoadBlock(set);
    // The load alone may not repaint the editor, so it is invalidated and painted here.
    InvalidateRect(EditorWindow(), NULL, TRUE);
    PaintNow();
}

Image CaptureEditor()
{
    // Painting first means the capture shows the current state, not an update still pending.
    PaintNow();
    HWND editor = EditorWindow();
    RECT client;
    GetClientRect(editor, &client);
    Image image;
    image.width = client.right;
    image.height = client.bottom;
    image.pixels.assign((size_t)image.width * image.height, 0);
    if (image.width <= 0 || image.height <= 0)
        return image;

    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC windowDc = GetDC(editor);
    void *bits = NULL;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    HGDIOBJ old = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, image.width, image.height, windowDc, 0, 0, SRCCOPY);
    // GDI may batch the BitBlt, and the flush completes it before its bits are read.
    GdiFlush();
    const uint32_t *source = (const uint32_t *)bits;
    for (size_t i = 0; i < image.pixels.size(); i++)
        image.pixels[i] = source[i] & 0xFFFFFF;  // BGRA in memory is 0x00RRGGBB
    SelectObject(memoryDc, old);
    DeleteDC(memoryDc);
    DeleteObject(bitmap);
    ReleaseDC(editor, windowDc);
    return image;
}

// A plain 24-bit bitmap file, bottom row first, each row padded to four
// bytes; ImageMagick turns it into the PNG (wintest/CMakeLists.txt).
bool WriteBitmap(const std::wstring &path, const Image &image)
{
    // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const uint32_t rowSize = ((uint32_t)image.width * 3 + 3) & ~3u;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    memset(&file, 0, sizeof file);
    memset(&info, 0, sizeof info);
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + rowSize * (uint32_t)image.height;
    info.biSize = sizeof info;
    info.biWidth = image.width;
    info.biHeight = image.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::vector<uint8_t> rows((size_t)rowSize * image.height, 0);
    for (int y = 0; y < image.height; y++) {
        // Image row y goes to file row height - 1 - y, so the top row ends up last.
        uint8_t *row = &rows[(size_t)(image.height - 1 - y) * rowSize];
        for (int x = 0; x < image.width; x++) {
            uint32_t pixel = image.At(x, y);  // 0xRRGGBB; stored B G R
            row[3 * x] = (uint8_t)pixel;
            row[3 * x + 1] = (uint8_t)(pixel >> 8);
            row[3 * x + 2] = (uint8_t)(pixel >> 16);
        }
    }
    FILE *out = _wfopen(path.c_str(), L"wb");
    if (out == NULL)
        return false;
    bool written = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info, sizeof info, 1, out) == 1 &&
                   fwrite(rows.data(), 1, rows.size(), out) == rows.size();
    // A failed close also counts as a failed write.
    return fclose(out) == 0 && written;
}

void PluginTest::SetUp()
{
    ASSERT_EQ(startUp.result, 1) << "the plug-in did not start";
    ASSERT_NE(EditorWindow(), (HWND)NULL);
    Release();  // ends a drag left by an earlier test
    // ReleaseCapture frees the mouse capture whoever holds it, not only the editor.
    ReleaseCapture();
    LoadBlock(DefaultBlock());
    ShowGraph(1);
    // The forced paint means the next assertion checks that painting clears the editor's update
    // region.
    InvalidateRect(EditorWindow(), NULL, TRUE);
    PaintNow();
    ASSERT_EQ(CurrentGraphNumber(), 1);
    ASSERT_FALSE(EditorNeedsPaint());
}
