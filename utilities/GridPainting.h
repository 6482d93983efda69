#pragma once

#include <windows.h>

#include <string>

namespace LumicUtilities {

// Small painting steps shared by the property grid and its editors.
void FillSolid(HDC dc, const RECT& rect, COLORREF color);
// A box with a 1-pixel outline in the window-text colour, filled with the colour.
void DrawOutlinedBox(HDC dc, const RECT& rect, COLORREF fill);
// One line of text, vertically centred, with the given horizontal alignment.
void DrawCellText(HDC dc, const std::string& text, const RECT& rect, UINT align = DT_LEFT);

} // namespace LumicUtilities
