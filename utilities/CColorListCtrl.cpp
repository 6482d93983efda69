/*
 * Paints list rows through an off-screen surface, with colours that a callback may override row by
 * row. WindowProc keeps paintArea equal to the client area below the header on each resize, and
 * the paint handler draws only through that area. A font change makes the list ask for its row
 * height again, which MeasureItem answers from the font then in force.
 */
#include "utilities/CColorListCtrl.h"

#include "utilities/CMemDC.h"

#include <afxgdiobjects.h>
#include <win/listview_columns.h>

namespace LumicUtilities {

BEGIN_MESSAGE_MAP(CColorListCtrl, CListCtrl)
ON_WM_SIZE()
ON_MESSAGE(WM_SETFONT, OnSetFont)
ON_WM_MEASUREITEM_REFLECT()
END_MESSAGE_MAP()

CColorListCtrl::CColorListCtrl() {}

CColorListCtrl::~CColorListCtrl() {}

void CColorListCtrl::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (!draw)
        return;
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    const int columns = header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;

    COLORREF textColor = Text;
    COLORREF backColor = (draw->itemState & ODS_SELECTED) ? SelectedBackground : Background;
    // The callback runs after the selection colour is chosen, so it can replace that colour for
    // selected rows too.
    if (callback)
        callback->GetRowColors(this, static_cast<int>(draw->itemID), &textColor, &backColor);

    CDC* dc = CDC::FromHandle(draw->hDC);
    const CRect row(draw->rcItem);
    int x = row.left;
    for (int column = 0; column < columns; ++column) {
        const int width = static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
        char text[1024] = {};
        GetItemText(static_cast<int>(draw->itemID), column, text, sizeof text);
        CRect cell(x + 5, row.top, x + width, row.bottom);
        x += width;
        // The fill covers the whole row, so it happens once, before the first text; repeating it
        // for later columns would wipe out the cells already drawn.
        if (column == 0) {
            CBrush brush(backColor);
            ::FillRect(dc->m_hDC, &row, brush);
            dc->SetTextColor(textColor);
        }
        dc->DrawText(text, -1, &cell, DT_SINGLELINE | DT_VCENTER);
    }
}

LRESULT CColorListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        // The base class handles the new size first, so the header is measured after its own
        // layout. With a header 24 high, paintArea starts at 24; if there is no first column to
        // measure, it stays the whole client area.
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        GetClientRect(&paintArea);
        if (HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER))) {
            RECT first{};
            if (::SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)))
                paintArea.top += first.bottom;
        }
        return result;
    }
    case WM_PAINT: {
        CPaintDC paint(this);
        LRESULT result = 0;
        {
            // The inner block ends the life of the off-screen context while the paint context it
            // was built on still exists. The list control draws into the context passed in wParam.
            CMemDC offScreen(&paint, &paintArea);
            result = DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(offScreen.m_hDC), 0);
        }
        return result;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers everything: erasing first would only flicker
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

LRESULT CColorListCtrl::OnSetFont(WPARAM, LPARAM) {
    // The list must take the new font before the message below, because MeasureItem asks for it
    // with WM_GETFONT.
    const LRESULT result = Default();
    // The list measures its rows again when told that its window changed.
    CRect window;
    GetWindowRect(&window);
    WINDOWPOS position{};
    position.hwnd = m_hWnd;
    position.cx = window.Width();
    position.cy = window.Height();
    position.flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    return result;
}

void CColorListCtrl::MeasureItem(LPMEASUREITEMSTRUCT measure) {
    if (!measure)
        return;
    CClientDC dc(this);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ previous = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRICA metrics{};
    dc.GetTextMetrics(&metrics);
    if (previous)
        dc.SelectObject(previous);
    // The fraction is dropped: a font height of 13 with no leading and a factor of 1.25 gives
    // 16.25, hence 16. A new factor shows only when the list measures again.
    measure->itemHeight =
        static_cast<UINT>(static_cast<float>(metrics.tmHeight + metrics.tmExternalLeading) * rowHeightFactor);
}

} // namespace LumicUtilities
