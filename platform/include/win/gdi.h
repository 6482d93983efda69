// GDI: bitmaps, device contexts.
#pragma once

#include "win/types.h"

#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define LR_DEFAULTCOLOR 0x0000
#define LR_COPYRETURNORG 0x0004
#define LR_COPYDELETEORG 0x0008

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *LPBITMAP;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

extern "C++" {
// A display context ("DISPLAY") at 96 dots per inch.
FW_API HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
FW_API BOOL DeleteDC(HDC dc);
FW_API int GetDeviceCaps(HDC dc, int index);

FW_API HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);
FW_API BOOL DeleteObject(HGDIOBJ object);
FW_API int GetObjectA(HANDLE object, int size, LPVOID buffer);

// Platform extension: a 32-bit top-down bitmap (pixels as 0x00RRGGBB), and a read of its pixels.
FW_API HBITMAP fw_CreateBitmap(int width, int height, const DWORD* pixels);
FW_API BOOL fw_GetBitmapPixels(HBITMAP bitmap, DWORD* pixels, size_t count);
}
#define CreateDC CreateDCA
#define GetObject GetObjectA
