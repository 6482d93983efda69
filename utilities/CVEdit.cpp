#include "utilities/CVEdit.h"

#include "utilities/CPropertyListCtrl.h"
#include "utilities/GridPainting.h"

namespace LumicUtilities {

bool CVEdit::EndsEdit(UINT message, WPARAM key) {
    if (message != WM_KEYDOWN || (key != VK_RETURN && key != VK_ESCAPE))
        return false;
    // The grid keeps the typed text for Enter and drops it for Escape, which is held down now.
    if (list)
        list->EndEdit();
    return true;
}

BOOL CVEdit::PreTranslateMessage(MSG* msg) {
    if (msg && msg->hwnd == m_hWnd && EndsEdit(msg->message, msg->wParam))
        return TRUE; // consumed: the dialog sees neither its default button nor its cancel
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CVEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        // Enter and Escape come to the box instead of pressing the dialog's buttons.
        return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (EndsEdit(message, wParam) && !m_hWnd)
            return 0; // the edit ended and took the box with it
        break;
    case WM_NCCALCSIZE:
        // The first rectangle of either form is the proposed one.
        if (lParam)
            CenterLine(*reinterpret_cast<RECT*>(lParam));
        return 0;
    case WM_NCPAINT: {
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        PaintBands();
        return result;
    }
    case WM_REFLECT_BASE + WM_CTLCOLOR:
        if (upperBand.bottom <= upperBand.top)
            SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        return 0;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

void CVEdit::CenterLine(RECT& proposed) {
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    RECT measured{0, 0, 0, 0};
    DrawTextA(dc, "1", 1, &measured, DT_CALCRECT);
    if (previous)
        SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    CRect client;
    GetClientRect(&client);
    const int lineHeight = measured.bottom - measured.top;
    const int height = client.Height();
    if (lineHeight <= 0 || height <= lineHeight)
        return; // no client area yet, or no room to centre in
    const int margin = (height - lineHeight) / 2;
    const int band = height - lineHeight - margin;
    const int frame = (GetStyle() & WS_BORDER) ? GetSystemMetrics(SM_CXBORDER) : 0;
    const int width = proposed.right - proposed.left;
    const int windowHeight = proposed.bottom - proposed.top;
    upperBand = RECT{frame, frame, width - frame, frame + band};
    lowerBand = RECT{frame, windowHeight - frame - band, width - frame, windowHeight - frame};
    proposed.top += margin;
    proposed.bottom -= margin;
    proposed.left += frame;
    proposed.right -= frame;
}

void CVEdit::PaintBands() {
    if (upperBand.bottom <= upperBand.top)
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    const COLORREF color = GetSysColor((GetStyle() & ES_READONLY) ? COLOR_BTNFACE : COLOR_WINDOW);
    FillSolid(dc, upperBand, color);
    FillSolid(dc, lowerBand, color);
    ::ReleaseDC(m_hWnd, dc);
}

} // namespace LumicUtilities
