// CGdiObject and CFont.
#include <afxwin.h>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

// Deletes whatever is still held, so a handle that belongs to someone else must be detached before
// the wrapper goes.
CGdiObject::~CGdiObject() {
    DeleteObject();
}

// Succeeds only on an empty wrapper, so the creating functions below need any earlier object
// deleted or detached first.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (!object || m_hObject)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    return std::exchange(m_hObject, nullptr);
}

// Empties the wrapper before deleting, so a second call, or the destructor after it, finds nothing
// and returns FALSE.
BOOL CGdiObject::DeleteObject() {
    HGDIOBJ object = Detach();
    return object ? ::DeleteObject(object) : FALSE;
}

BOOL CGdiObject::CreateStockObject(int index) {
    return Attach(::GetStockObject(index));
}

int CGdiObject::GetObject(int size, LPVOID buffer) const {
    return ::GetObjectA(m_hObject, size, buffer);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
    return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* font) {
    return Attach(::CreateFontIndirectA(font));
}

// The size is in tenths of a point, turned into pixels at 96 per inch: 120 (12 points) gives 120 *
// 96 / 720 = 16. The minus sign asks for character height rather than cell height.
BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName) {
    LOGFONTA font{};
    font.lfHeight = -MulDiv(pointSize, 96, 720);
    font.lfWeight = FW_NORMAL;
    // snprintf cuts a long name to fit and always terminates it; a null name leaves the field
    // empty.
    if (faceName)
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", faceName);
    return CreateFontIndirect(&font);
}

// Returns one lasting wrapper for each handle. The map is never destroyed, which matters because
// ~CGdiObject would otherwise delete fonts that belong to others.
CFont* CFont::FromHandle(HFONT font) {
    if (!font)
        return nullptr;
    static auto* wrappers = new std::map<HFONT, std::unique_ptr<CFont>>();
    auto& slot = (*wrappers)[font];
    if (!slot) {
        slot = std::make_unique<CFont>();
        slot->m_hObject = font;
    }
    // The wrapper never deletes a font it does not own.
    slot->m_hObject = font;
    return slot.get();
}

// Only the handle is sent, so the CFont must outlive the window's use of it. A null font asks for
// the default one.
void CWnd::SetFont(CFont* font, BOOL redraw) {
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

// Null when the window reports no font; otherwise the shared wrapper from FromHandle, which the
// caller must not delete.
CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}
