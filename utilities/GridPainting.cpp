/*
 * Draws the grid's basic shapes and text with plain GDI calls, creating and deleting a brush for
 * each fill.
 */
#include "utilities/GridPainting.h"

namespace LumicUtilities {

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void DrawOutlinedBox(HDC dc, const RECT& rect, COLORREF fill) {
    FillSolid(dc, rect, GetSysColor(COLOR_WINDOWTEXT));
    // The outline is what the smaller second fill leaves uncovered; a box 2 pixels wide has no
    // inside and stays all outline.
    const RECT inside{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    if (inside.right > inside.left && inside.bottom > inside.top)
        FillSolid(dc, inside, fill);
}

void DrawCellText(HDC dc, const std::string& text, const RECT& rect, UINT align) {
    RECT r = rect;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, align | DT_VCENTER | DT_SINGLELINE);
}

} // namespace LumicUtilities
