#include "script_window.h"

#include <math.h>
#include <stdio.h>
#include <wchar.h>

#include "host.h"
#include "script.h"

static const char kScriptClass[] = "rivo host script";

enum {
    kMargin = 8,
    kPlotWidth = 512,   // the editor's width: one column per position
    kPlotHeight = 256,  // the editor's height: value 1 at the top row
    kBandHeight = 16,   // the grey band below the plot
    kLineHeight = 16,
    kTextLines = 5
};

// Tops of the parts below the plot.
static const int kBandTop = kMargin + kPlotHeight + kMargin;
static const int kTextTop = kBandTop + kBandHeight + kMargin;

static char note[256];

void SetScriptWindowNote(const char *text)
{
    snprintf(note, sizeof note, "%s", text);
}

// The plot's scale: 0 at the bottom and 1 at the top as in the editor,
// widened to hold every finite number the script returned (a size in
// percent, say).
static double scaleLow, scaleHigh;

// The least number of two significant digits at or above a positive value.
static double RoundUp(double value)
{
    double step = pow(10, floor(log10(value)) - 1);
    return ceil(value / step) * step;
}

static void FitScale()
{
    scaleLow = 0;
    scaleHigh = 1;
    for (int32_t k = 0; k < scriptResult.valueCount; k++) {
        double value = scriptResult.values[k];
        if (value - value != 0)
            continue;  // NaN or infinite
        if (value < scaleLow)
            scaleLow = value;
        if (value > scaleHigh)
            scaleHigh = value;
    }
    // Ends beyond 0 and 1 rounded outward to two digits: 149.4 reads as 150.
    if (scaleLow < 0)
        scaleLow = -RoundUp(-scaleLow);
    if (scaleHigh > 1)
        scaleHigh = RoundUp(scaleHigh);
}

// Where a value stands on the scale, 0 to 1; values beyond stay at the ends.
static double ScaleShare(double value)
{
    double share = (value - scaleLow) / (scaleHigh - scaleLow);
    if (!(share > 0))
        return 0;
    return share > 1 ? 1 : share;
}

// Row of a value, as the editor draws it: the top of the scale on the top
// row, its bottom on the bottom one.
static int PlotRow(double value)
{
    return kMargin + (kPlotHeight - 1) - (int)(ScaleShare(value) * (kPlotHeight - 1) + 0.5);
}

// Below the plot, each number as a grey, from black at the bottom of the
// scale to white at its top, in the plot's columns: a row of pixels of
// those brightnesses, as a tone curve leaves a grey ramp.
static void PaintBand(HDC dc)
{
    int32_t count = scriptResult.valueCount;
    if (count == 0)
        return;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    for (int column = 0; column < kPlotWidth; column++) {
        int32_t k = count > 1 ? (int32_t)((double)column * (count - 1) / (kPlotWidth - 1) + 0.5) : 0;
        int grey = (int)(ScaleShare(scriptResult.values[k]) * 255 + 0.5);
        SetDCBrushColor(dc, RGB(grey, grey, grey));
        PatBlt(dc, kMargin + column, kBandTop, 1, kBandHeight, PATCOPY);
    }
    SelectObject(dc, oldBrush);
}

static void PaintPlot(HDC dc)
{
    HPEN gridPen = CreatePen(PS_SOLID, 1, RGB(224, 224, 224));
    HPEN plotPen = CreatePen(PS_SOLID, 1, RGB(0, 90, 200));
    HGDIOBJ oldPen = SelectObject(dc, gridPen);
    // Quarter lines of the value scale, and the frame around the plot.
    for (int quarter = 0; quarter <= 4; quarter++) {
        int row = PlotRow(scaleLow + (scaleHigh - scaleLow) * quarter / 4.0);
        MoveToEx(dc, kMargin - 1, row, NULL);
        LineTo(dc, kMargin + kPlotWidth + 1, row);
    }
    MoveToEx(dc, kMargin - 1, kMargin - 1, NULL);
    LineTo(dc, kMargin - 1, kMargin + kPlotHeight + 1);
    MoveToEx(dc, kMargin + kPlotWidth, kMargin - 1, NULL);
    LineTo(dc, kMargin + kPlotWidth, kMargin + kPlotHeight + 1);

    SelectObject(dc, plotPen);
    int32_t count = scriptResult.valueCount;
    for (int32_t k = 0; k < count; k++) {
        int column = kMargin + (count > 1 ? (int)((double)k * (kPlotWidth - 1) / (count - 1) + 0.5) : 0);
        int row = PlotRow(scriptResult.values[k]);
        if (k == 0)
            MoveToEx(dc, column, row, NULL);
        else
            LineTo(dc, column, row);
        if (count <= 64) {
            // Few samples: mark each.
            Rectangle(dc, column - 2, row - 2, column + 3, row + 3);
            MoveToEx(dc, column, row, NULL);
        }
    }
    SelectObject(dc, oldPen);
    DeleteObject(gridPen);
    DeleteObject(plotPen);
}

// Where the values came from, by ScriptShown, when not from a table.
static const char *const kShownHow[] = {"", "the script returned a function of t: its values from t = 0 to 1",
                                        "the script returned a tone function: a grey ramp, black to white, toned"};

static void PaintText(HDC dc, const RECT &client)
{
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    char line[kScriptTextSize + 64];
    RECT box = {kMargin, kTextTop, client.right - kMargin, client.bottom};
    if (note[0] != '\0') {
        DrawTextA(dc, note, -1, &box, DT_WORDBREAK | DT_NOPREFIX);
    } else {
        if (scriptResult.runs == 0)
            snprintf(line, sizeof line, "waiting for the first frame");
        else
            snprintf(line, sizeof line, "frame %d, editor on graph %d: %d values, run by %s",
                     (int)scriptResult.frame, (int)scriptResult.graph + 1, (int)scriptResult.valueCount,
                     ScriptRuntimeName());
        DrawTextA(dc, line, -1, &box, DT_SINGLELINE | DT_NOPREFIX);
        box.top += kLineHeight;
        if (scriptResult.shown != kShownTable) {
            DrawTextA(dc, kShownHow[scriptResult.shown], -1, &box, DT_SINGLELINE | DT_NOPREFIX);
            box.top += kLineHeight;
        }
        if (scaleLow != 0 || scaleHigh != 1) {
            snprintf(line, sizeof line, "scale: %.6g at the bottom, %.6g at the top", scaleLow, scaleHigh);
            DrawTextA(dc, line, -1, &box, DT_SINGLELINE | DT_NOPREFIX);
            box.top += kLineHeight;
        }
        for (int32_t i = 0; i < scriptResult.textCount && box.top < box.bottom; i++) {
            DrawTextA(dc, scriptResult.texts[i], -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            box.top += kLineHeight;
        }
        if (scriptResult.error[0] != '\0') {
            SetTextColor(dc, RGB(200, 0, 0));
            DrawTextA(dc, scriptResult.error, -1, &box, DT_WORDBREAK | DT_NOPREFIX);
        }
    }
    SelectObject(dc, oldFont);
}

static LRESULT CALLBACK ScriptWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        FitScale();
        PaintPlot(dc);
        PaintBand(dc);
        PaintText(dc, client);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        // Like the host's own windows: closing it ends the program.
        HostClose();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateScriptWindow(HINSTANCE instance, HWND owner, const wchar_t *scriptPath)
{
    const wchar_t *name = wcsrchr(scriptPath, L'\\');
    char title[MAX_PATH * 4] = "Script: ";
    WideCharToMultiByte(CP_ACP, 0, name != NULL ? name + 1 : scriptPath, -1, title + 8, sizeof title - 8, NULL,
                        NULL);

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ScriptWndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = kScriptClass;
    if (RegisterClassA(&windowClass) == 0)
        return NULL;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT frame = {0, 0, kMargin + kPlotWidth + kMargin, kTextTop + kTextLines * kLineHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    // Below the plug-in window, whose place the host chose.
    RECT plugin = {520, 40, 520, 340};
    if (host.pluginWindow != NULL)
        GetWindowRect(host.pluginWindow, &plugin);
    HWND window = CreateWindowExA(0, kScriptClass, title, style, plugin.left, plugin.bottom + 16,
                                  frame.right - frame.left, frame.bottom - frame.top, owner, NULL,
                                  instance, NULL);
    if (window != NULL)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}
