#include "picture.h"

#include <stdio.h>

#include <objbase.h>
#include <wincodec.h>

#include "replace_file.h"

// A picture is at most a large screen.
enum { kMaxSide = 8192 };

// The encoder of the Windows Imaging Component, which Windows and Wine ship:
// pixels are top-down rows of blue, green, red, each row stride bytes long.
// The PNG goes to memory first and then to the file in one write, so that
// the file is replaced whole.
static bool WritePng(FILE *file, const unsigned char *pixels, int width, int height, int stride)
{
    // COM for this thread, unless someone set it up already (then in
    // whichever mode it chose: the encoder works in both).
    HRESULT com = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    IWICImagingFactory *factory = NULL;
    IStream *memory = NULL;
    IWICBitmapEncoder *encoder = NULL;
    IWICBitmapFrameEncode *frame = NULL;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      (void **)&factory);
    if (SUCCEEDED(result))
        result = CreateStreamOnHGlobal(NULL, TRUE, &memory);
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(GUID_ContainerFormatPng, NULL, &encoder);
    if (SUCCEEDED(result))
        result = encoder->Initialize(memory, WICBitmapEncoderNoCache);
    if (SUCCEEDED(result))
        result = encoder->CreateNewFrame(&frame, NULL);
    if (SUCCEEDED(result))
        result = frame->Initialize(NULL);
    if (SUCCEEDED(result))
        result = frame->SetSize((UINT)width, (UINT)height);
    // The encoder may ask for another layout of the pixels than the screen's:
    // then this writer has none to give.
    if (SUCCEEDED(result))
        result = frame->SetPixelFormat(&format);
    if (SUCCEEDED(result) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        result = E_FAIL;
    if (SUCCEEDED(result))
        result = frame->WritePixels((UINT)height, (UINT)stride, (UINT)stride * (UINT)height, (BYTE *)pixels);
    if (SUCCEEDED(result))
        result = frame->Commit();
    if (SUCCEEDED(result))
        result = encoder->Commit();

    bool written = false;
    STATSTG about;
    HGLOBAL bytes = NULL;
    if (SUCCEEDED(result) && SUCCEEDED(memory->Stat(&about, STATFLAG_NONAME)) &&
        SUCCEEDED(GetHGlobalFromStream(memory, &bytes))) {
        const void *data = GlobalLock(bytes);
        size_t size = (size_t)about.cbSize.QuadPart;
        written = data != NULL && size > 0 && fwrite(data, 1, size, file) == size;
        if (data != NULL)
            GlobalUnlock(bytes);
    }
    if (frame != NULL)
        frame->Release();
    if (encoder != NULL)
        encoder->Release();
    if (memory != NULL)
        memory->Release();
    if (factory != NULL)
        factory->Release();
    if (SUCCEEDED(com))
        CoUninitialize();
    return written;
}

bool WritePicture(const HWND *windows, int count, const wchar_t *path)
{
    RECT bounds = {0, 0, 0, 0};
    for (int i = 0; i < count; i++) {
        RECT place;
        if (windows[i] == NULL || !GetWindowRect(windows[i], &place))
            return false;
        if (i == 0)
            bounds = place;
        else
            UnionRect(&bounds, &bounds, &place);
    }
    int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    if (count == 0 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *pixels = NULL;
    HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &pixels, NULL, 0);
    HDC memory = CreateCompatibleDC(NULL);
    bool taken = bitmap != NULL && memory != NULL;
    if (taken) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        PatBlt(memory, 0, 0, width, height, BLACKNESS);
        // From each window's own surface, so that whatever covers it on the
        // screen does not show.
        for (int i = 0; i < count; i++) {
            RECT place;
            GetWindowRect(windows[i], &place);
            HDC dc = GetWindowDC(windows[i]);
            taken = taken && dc != NULL &&
                    BitBlt(memory, place.left - bounds.left, place.top - bounds.top, place.right - place.left,
                           place.bottom - place.top, dc, 0, 0, SRCCOPY);
            if (dc != NULL)
                ReleaseDC(windows[i], dc);
        }
        GdiFlush();
        SelectObject(memory, old);
    }
    if (taken) {
        static wchar_t temporary[kTemporaryPathSize];
        FILE *file = OpenTemporaryBeside(path, temporary);
        int stride = (3 * width + 3) & ~3;
        taken = file != NULL &&
                ReplaceWithTemporary(file, WritePng(file, (const unsigned char *)pixels, width, height, stride),
                                     temporary, path);
    }
    if (memory != NULL)
        DeleteDC(memory);
    if (bitmap != NULL)
        DeleteObject(bitmap);
    return taken;
}
