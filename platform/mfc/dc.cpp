// CDC, CClientDC and CPaintDC on the drawing contexts.
#include <afxwin.h>

#include <map>
#include <memory>
#include <utility>

// Keeps one wrapper for each handle, so repeated calls return the same pointer. The map is never
// destroyed and no entry is removed here, so the pointer stays valid, though the HDC behind it may
// not.
CDC* CDC::FromHandle(HDC dc) {
    if (!dc)
        return nullptr;
    static auto* wrappers = new std::map<HDC, std::unique_ptr<CDC>>();
    auto& slot = (*wrappers)[dc];
    if (!slot)
        slot = std::make_unique<CDC>();
    // Set on every call, which restores the handle if someone detached it from the shared wrapper.
    slot->m_hDC = dc;
    return slot.get();
}

// Refuses a null handle, and refuses to replace one already held: Detach must come first.
BOOL CDC::Attach(HDC dc) {
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach() {
    return std::exchange(m_hDC, nullptr);
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
    return ::SelectObject(m_hDC, object);
}

// Returns the shared wrapper of the font that was selected before; pass it back here to restore
// that font when done.
CFont* CDC::SelectObject(CFont* font) {
    HGDIOBJ previous = ::SelectObject(m_hDC, font ? font->GetSafeHandle() : nullptr);
    return CFont::FromHandle(static_cast<HFONT>(previous));
}

// The brush exists only for this one fill and is never selected into the context, so it can be
// deleted straight away.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    if (!rect)
        return;
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

int CDC::DrawText(LPCSTR text, int count, LPRECT rect, UINT format) {
    return ::DrawTextA(m_hDC, text, count, rect, format);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawTextA(m_hDC, static_cast<LPCSTR>(text), text.GetLength(), rect, format);
}

COLORREF CDC::SetTextColor(COLORREF color) {
    return ::SetTextColor(m_hDC, color);
}

int CDC::SetBkMode(int mode) {
    return ::SetBkMode(m_hDC, mode);
}

BOOL CDC::GetTextMetrics(LPTEXTMETRICA metrics) const {
    return ::GetTextMetricsA(m_hDC, metrics);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const {
    // Starts at zero, so a measurement that writes nothing yields an empty size instead of stray
    // values.
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, count, &size);
    return CSize(size.cx, size.cy);
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) {
    m_hDC = ::GetDC(m_hWnd);
}

// Detach empties m_hDC as it passes the handle on, so the base part is left holding nothing. A
// context detached earlier is not released here.
CClientDC::~CClientDC() {
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) {
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

// Hands EndPaint the same m_ps that BeginPaint filled, so the object must span the whole painting.
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    m_hDC = nullptr;
}
