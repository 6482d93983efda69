/*
 * Collects drawing in a bitmap and copies it to the target on destruction, which avoids flicker.
 * The constructor copies the target's mapping, so callers draw with the target's own coordinates.
 * The target must outlive this object, as the destructor still draws on it.
 */
#include "utilities/CMemDC.h"

namespace LumicUtilities {

CMemDC::CMemDC(CDC* targetDC, const RECT* drawnArea) : target(targetDC), offScreen(TRUE) {
    // This platform has no printer contexts: every target is drawn off screen first.
    if (drawnArea)
        area = *drawnArea;
    else
        ::GetClipBox(target->m_hDC, &area);

    if (offScreen) {
        m_hDC = ::CreateCompatibleDC(target->m_hDC);
        ::LPtoDP(target->m_hDC, reinterpret_cast<LPPOINT>(static_cast<RECT*>(&area)), 2);
        // Sized while area is in device units, because bitmaps are measured in pixels; area is
        // turned back into logical units afterwards.
        bitmap.CreateCompatibleBitmap(target->m_hDC, area.Width(), area.Height());
        previousBitmap = ::SelectObject(m_hDC, bitmap.GetSafeHandle());
        ::SetMapMode(m_hDC, ::GetMapMode(target->m_hDC));
        SIZE extent{};
        ::GetWindowExtEx(target->m_hDC, &extent);
        ::SetWindowExtEx(m_hDC, extent.cx, extent.cy, nullptr);
        ::GetViewportExtEx(target->m_hDC, &extent);
        ::SetViewportExtEx(m_hDC, extent.cx, extent.cy, nullptr);
        ::DPtoLP(target->m_hDC, reinterpret_cast<LPPOINT>(static_cast<RECT*>(&area)), 2);
        ::SetWindowOrgEx(m_hDC, area.left, area.top, nullptr);
    } else {
        m_hDC = target->m_hDC;
    }
    // A new bitmap's contents are undefined, so it starts with the target's background colour.
    FillSolidRect(&area, ::GetBkColor(target->m_hDC));
}

CMemDC::~CMemDC() {
    if (offScreen) {
        ::BitBlt(target->m_hDC, area.left, area.top, area.Width(), area.Height(), m_hDC, area.left, area.top,
                 SRCCOPY);
        // The bitmap must be deselected before its own destructor can delete it.
        if (previousBitmap)
            ::SelectObject(m_hDC, previousBitmap);
        ::DeleteDC(Detach());
    } else {
        Detach(); // the target's own context, borrowed
    }
}

} // namespace LumicUtilities
