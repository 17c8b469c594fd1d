#include "picture.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "replace_file.h"

// A picture is at most a large screen; its rows are compressed one at a
// time and written out in IDAT chunks of kChunkSize bytes.
enum { kMaxSide = 8192, kChunkSize = 1 << 16, kMaxRowSize = 1 + 3 * kMaxSide };

// --- PNG's checksums --------------------------------------------------------

static uint32_t crcTable[256];

static uint32_t Crc(uint32_t crc, const unsigned char *data, size_t size)
{
    if (crcTable[1] == 0) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            crcTable[n] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < size; i++)
        crc = crcTable[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// --- The file: chunks, and the zlib stream inside the IDAT chunks -----------

static struct {
    FILE *file;
    bool written;  // every byte so far reached the file
    unsigned char chunk[kChunkSize];
    size_t chunkSize;
    uint32_t bits;  // bits not yet in chunk, the first in the lowest bit
    int bitCount;
    uint32_t adlerLow, adlerHigh;  // zlib's checksum of the uncompressed data
} png;

static void PutBigEndian(unsigned char *to, uint32_t value)
{
    to[0] = (unsigned char)(value >> 24);
    to[1] = (unsigned char)(value >> 16);
    to[2] = (unsigned char)(value >> 8);
    to[3] = (unsigned char)value;
}

static void WriteChunk(const char *type, const unsigned char *data, size_t size)
{
    unsigned char head[8];
    PutBigEndian(head, (uint32_t)size);
    memcpy(head + 4, type, 4);
    unsigned char tail[4];
    PutBigEndian(tail, Crc(Crc(0, head + 4, 4), data, size));
    png.written = png.written && fwrite(head, 1, 8, png.file) == 8 &&
                  (size == 0 || fwrite(data, 1, size, png.file) == size) && fwrite(tail, 1, 4, png.file) == 4;
}

static void PutByte(unsigned char byte)
{
    png.chunk[png.chunkSize++] = byte;
    if (png.chunkSize == kChunkSize) {
        WriteChunk("IDAT", png.chunk, png.chunkSize);
        png.chunkSize = 0;
    }
}

static void PutBits(uint32_t value, int count)
{
    png.bits |= value << png.bitCount;
    png.bitCount += count;
    while (png.bitCount >= 8) {
        PutByte((unsigned char)png.bits);
        png.bits >>= 8;
        png.bitCount -= 8;
    }
}

// A Huffman code goes out from its most significant bit on.
static void PutCode(uint32_t code, int length)
{
    uint32_t reversed = 0;
    for (int k = 0; k < length; k++)
        reversed |= ((code >> k) & 1) << (length - 1 - k);
    PutBits(reversed, length);
}

// --- Deflate, one block with the fixed codes --------------------------------
// A screen picture is mostly runs: the same byte again (after the row filter,
// any run of one colour) or the bytes of the row above. Those two matches are
// all it looks for.

static void PutSymbol(int symbol)
{
    if (symbol < 144)
        PutCode(0x30 + symbol, 8);
    else if (symbol < 256)
        PutCode(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        PutCode(symbol - 256, 7);
    else
        PutCode(0xc0 + symbol - 280, 8);
}

static const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
static const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
static const uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                           33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
static const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A copy of length bytes (3..258) from distance bytes back (1..32768).
static void PutMatch(int length, int distance)
{
    int code = 28;
    while (kLengthBase[code] > length)
        code--;
    PutSymbol(257 + code);
    PutBits((uint32_t)(length - kLengthBase[code]), kLengthExtra[code]);
    code = 29;
    while (kDistanceBase[code] > distance)
        code--;
    PutCode((uint32_t)code, 5);
    PutBits((uint32_t)(distance - kDistanceBase[code]), kDistanceExtra[code]);
}

// One row of the stream: its filter byte and its bytes; above is the row
// before it, or NULL for the first.
static void PutRow(const unsigned char *row, const unsigned char *above, int size)
{
    for (int i = 0; i < size; i++) {
        png.adlerLow = (png.adlerLow + row[i]) % 65521;
        png.adlerHigh = (png.adlerHigh + png.adlerLow) % 65521;
    }
    for (int i = 0; i < size;) {
        int limit = size - i < 258 ? size - i : 258;
        int again = 0, same = 0;
        while (i > 0 && again < limit && row[i + again] == row[i + again - 1])
            again++;
        while (above != NULL && same < limit && row[i + same] == above[i + same])
            same++;
        if (again >= 3 && again >= same) {
            PutMatch(again, 1);
            i += again;
        } else if (same >= 3) {
            PutMatch(same, size);
            i += same;
        } else {
            PutSymbol(row[i]);
            i++;
        }
    }
}

// --- The picture ------------------------------------------------------------

// pixels: top-down rows of blue, green, red, each row stride bytes long.
static bool WritePng(FILE *file, const unsigned char *pixels, int width, int height, int stride)
{
    png.file = file;
    png.written = true;
    png.chunkSize = 0;
    png.bits = 0;
    png.bitCount = 0;
    png.adlerLow = 1;
    png.adlerHigh = 0;

    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.written = fwrite(kSignature, 1, 8, file) == 8;
    unsigned char header[13];
    PutBigEndian(header, (uint32_t)width);
    PutBigEndian(header + 4, (uint32_t)height);
    header[8] = 8;   // bits per sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // the filters of PNG's method 0
    header[12] = 0;  // not interlaced
    WriteChunk("IHDR", header, sizeof header);

    // zlib: deflate with a 32 KB window, no dictionary; then one final block
    // with the fixed codes.
    PutByte(0x78);
    PutByte(0x01);
    PutBits(1, 1);
    PutBits(1, 2);
    static unsigned char rows[2][kMaxRowSize];
    int size = 1 + 3 * width;
    for (int y = 0; y < height; y++) {
        // Filter "Sub": each byte less the same colour's byte on the left, so
        // that a run of one colour is a run of zeros.
        unsigned char *row = rows[y % 2];
        const unsigned char *source = pixels + (size_t)y * stride;
        row[0] = 1;
        for (int x = 0; x < width; x++) {
            for (int c = 0; c < 3; c++) {
                unsigned char value = source[3 * x + 2 - c];  // red, green, blue
                unsigned char left = x > 0 ? source[3 * (x - 1) + 2 - c] : 0;
                row[1 + 3 * x + c] = (unsigned char)(value - left);
            }
        }
        PutRow(row, y > 0 ? rows[(y + 1) % 2] : NULL, size);
    }
    PutSymbol(256);  // end of the block
    if (png.bitCount > 0)
        PutBits(0, 8 - png.bitCount);
    uint32_t adler = png.adlerHigh << 16 | png.adlerLow;
    for (int shift = 24; shift >= 0; shift -= 8)
        PutByte((unsigned char)(adler >> shift));
    if (png.chunkSize > 0)
        WriteChunk("IDAT", png.chunk, png.chunkSize);
    WriteChunk("IEND", NULL, 0);
    return png.written;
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
