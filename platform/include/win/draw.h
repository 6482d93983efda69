// Drawing on device contexts: window and memory contexts, brushes, text and copies between contexts.
// Headless: a context draws on a surface (a window's client area or a bitmap) that keeps its pixels
// and the texts drawn on it, so that tests can read what a person would see.
#pragma once

#include "win/gdi.h"
#include "win/user.h"

#include <string>
#include <vector>

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define TRANSPARENT 1
#define OPAQUE 2

#define SRCCOPY 0x00CC0020u

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

#define CLR_INVALID 0xFFFFFFFFu

#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODT_HEADER 100
#define ODT_LISTVIEW 102

#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010

extern "C++" {
FW_API HDC GetDC(HWND window);
FW_API int ReleaseDC(HWND window, HDC dc);
FW_API HDC CreateCompatibleDC(HDC dc);
FW_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
FW_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
FW_API HBRUSH CreateSolidBrush(COLORREF color);
FW_API HBRUSH GetSysColorBrush(int index);
FW_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
FW_API COLORREF SetTextColor(HDC dc, COLORREF color);
FW_API COLORREF GetTextColor(HDC dc);
FW_API COLORREF SetBkColor(HDC dc, COLORREF color);
FW_API COLORREF GetBkColor(HDC dc);
FW_API int SetBkMode(HDC dc, int mode);
FW_API int GetBkMode(HDC dc);
FW_API int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
FW_API BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
FW_API BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
FW_API BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                   DWORD rop);
FW_API int GetMapMode(HDC dc);
FW_API int SetMapMode(HDC dc, int mode);
FW_API BOOL GetWindowExtEx(HDC dc, LPSIZE size);
FW_API BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
FW_API BOOL GetViewportExtEx(HDC dc, LPSIZE size);
FW_API BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
FW_API BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
FW_API BOOL GetWindowOrgEx(HDC dc, LPPOINT point);
FW_API BOOL LPtoDP(HDC dc, LPPOINT points, int count);
FW_API BOOL DPtoLP(HDC dc, LPPOINT points, int count);
FW_API int GetClipBox(HDC dc, LPRECT rect);
}
#define DrawText DrawTextA
#define GetTextMetrics GetTextMetricsA
#define GetTextExtentPoint32 GetTextExtentPoint32A

#define NULLREGION 1
#define SIMPLEREGION 2

namespace fw::ui {

// A text as it landed on a surface, in the surface's pixels.
struct DrawnText {
    std::string text;  // what was asked for
    std::string shown; // the characters that fit inside the text rectangle
    RECT rect;         // where it was drawn, cut to the text rectangle
    COLORREF color;
};

// What a window's client area shows: its texts, latest on top, and its pixels (CLR_INVALID outside).
FW_API std::vector<DrawnText> WindowTexts(HWND window);
FW_API COLORREF WindowPixel(HWND window, int x, int y);
// How many times something was drawn on the window's client area (fills, texts and copies).
FW_API int WindowDrawings(HWND window);

} // namespace fw::ui
