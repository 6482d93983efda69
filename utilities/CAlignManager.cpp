/*
 * Remembers where the child windows of a dialog sat and, after the dialog is resized, works out
 * new rectangles from the recorded ones. EnumChildProc fills the records, all inactive;
 * StretchControl, or GetControl followed by SetControl, activates chosen ones, and Align then
 * moves those. New positions are derived from the rectangles taken at recording, not from the last
 * layout, so repeated resizing adds up no rounding errors. The parent pointer must be set before
 * recording and before Align, since both measure its client area. Tab pages are handled apart,
 * from the size and style of the tab control holding them.
 */
#include "utilities/CAlignManager.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace LumicUtilities {

namespace {

constexpr int kNameBuffer = 1024;

CString ClassOf(HWND window) {
    char name[kNameBuffer] = "";
    GetClassNameA(window, name, sizeof name);
    return CString(name);
}

bool IsDialogClass(const CString& name) {
    return strcasecmp(name, "#32770") == 0;
}

// An edge that keeps its coordinate (Left, Top), its distance from the far edge (Right, Bottom) or
// from the centre (Center). A code outside the edge's set keeps the coordinate.
LONG Edge(LONG recorded, int32_t anchor, int32_t farCode, LONG curNear, LONG curFar, LONG recNear,
          LONG recFar) {
    // With an edge recorded at 40 in a dialog 200 wide that is now 300 wide, the far code gives 40
    // + 300 - 200 = 140, Center gives 40 + 150 - 100 = 90, and other codes give 40.
    if (anchor == farCode)
        return recorded + curFar - recFar;
    if (anchor == CAlignManager::Center)
        return recorded + curNear + (curFar - curNear) / 2 - (recFar - recNear) / 2;
    return recorded;
}

} // namespace

CAlignManager::CAlignManager() : parent(nullptr), fitTabs(true) {}

CAlignManager::~CAlignManager() {}

BOOL CALLBACK CAlignManager::EnumChildProc(HWND window, LPARAM manager) {
    CAlignManager* self = reinterpret_cast<CAlignManager*>(manager);
    WindowControl record;
    char text[kNameBuffer] = "";
    record.className = ClassOf(window);
    GetWindowTextA(window, text, sizeof text);
    record.text = text;
    record.id = GetDlgCtrlID(window);
    record.hwnd = window;
    ::GetClientRect(self->parent->m_hWnd, &record.parentClient);
    RECT r;
    ::GetWindowRect(window, &r);
    POINT topLeft{r.left, r.top};
    ::ScreenToClient(::GetParent(window), &topLeft);
    record.control =
        RECT{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)};
    // Top and Left on the four sides keep the recorded coordinates, so the control neither moves
    // nor grows until its anchors are changed and enabled is set.
    record.anchorTop = Top;
    record.anchorBottom = Top;
    record.anchorLeft = Left;
    record.anchorRight = Left;
    record.enabled = false;
    self->records.Add(record);
    return TRUE;
}

CAlignManager::Placement CAlignManager::Place(const WindowControl& record, const RECT& cur) {
    const RECT& rec = record.parentClient;
    const RECT& ctl = record.control;
    Placement p;
    p.edges.left = Edge(ctl.left, record.anchorLeft, Right, cur.left, cur.right, rec.left, rec.right);
    p.edges.right = Edge(ctl.right, record.anchorRight, Right, cur.left, cur.right, rec.left, rec.right);
    p.edges.top = Edge(ctl.top, record.anchorTop, Bottom, cur.top, cur.bottom, rec.top, rec.bottom);
    p.edges.bottom = Edge(ctl.bottom, record.anchorBottom, Bottom, cur.top, cur.bottom, rec.top, rec.bottom);
    p.width = p.edges.right - p.edges.left;
    p.height = p.edges.bottom - p.edges.top;
    // The position is held inside the client area, and a far edge beyond it cuts the size,
    // measured from the held position. Edges 250 to 350 in a client area ending at 300 give x 250
    // and width 50. The edges field keeps the uncut values.
    p.x = std::max(p.edges.left, cur.left);
    p.y = std::max(p.edges.top, cur.top);
    if (p.edges.right > cur.right)
        p.width = cur.right - p.x;
    if (p.edges.bottom > cur.bottom)
        p.height = cur.bottom - p.y;
    return p;
}

void CAlignManager::Align() {
    const INT_PTR count = records.GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        const WindowControl& record = records[i];
        if (!record.enabled || IsDialogClass(record.className))
            continue;
        RECT cur;
        ::GetClientRect(parent->m_hWnd, &cur);
        const Placement p = Place(record, cur);
        ::SetWindowPos(record.hwnd, HWND_TOP, p.x, p.y, p.width, p.height, SWP_NOCOPYBITS);
        if (strcasecmp(record.className, "Static") == 0)
            ::InvalidateRect(parent->m_hWnd, &p.edges, TRUE);
    }
    // Tab pages come second because their size is read from the tab control, which the loop above
    // may just have resized. They are fitted whether or not their record is enabled.
    if (!fitTabs)
        return;
    for (INT_PTR i = 0; i < count; ++i) {
        const WindowControl& record = records[i];
        if (!IsDialogClass(record.className))
            continue;
        HWND holder = ::GetParent(record.hwnd);
        if (ClassOf(holder) == "SysTabControl32")
            FitIntoTab(record.hwnd, holder);
    }
}

RECT CAlignManager::TabDisplayArea(const RECT& a, int tabCount, const RECT& firstTab, int rows, DWORD style) {
    int h = 22;
    int v = 22;
    // Without tabs there is nothing to measure and the header counts as 22. One row of tabs 20
    // high gives h = 20 * 1 + 5 = 25, so in a 300 by 200 client area with side 0x00 the page spans
    // 2 to 298 across and 25 to 198 down.
    if (tabCount != 0) {
        h = (firstTab.bottom - firstTab.top) * rows + 5;
        v = (firstTab.right - firstTab.left) * rows + 5;
    }
    const DWORD side = style & 0x82;
    RECT r{a.left + 2, a.top + 2, a.right - 2, a.bottom - 2};
    if (side == 0x00)
        r.top = a.top + h;
    else if (side == 0x80)
        r.left = a.left + v;
    else if (side == 0x82)
        r.right = a.right - v;
    // The bottom edge tests the 0x02 bit alone, so tabs on the right also lose the header height there.
    if (side & 0x02)
        r.bottom = a.bottom - h;
    return r;
}

void CAlignManager::FitIntoTab(HWND window, HWND tab) {
    RECT client;
    ::GetClientRect(tab, &client);
    const int count = static_cast<int>(::SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    RECT first{};
    int rows = 0;
    // An empty tab control has no item 0 to ask about, so the rectangle and row count stay zero
    // and TabDisplayArea uses its fixed header size.
    if (count != 0) {
        ::SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        rows = static_cast<int>(::SendMessageA(tab, TCM_GETROWCOUNT, 0, 0));
    }
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(tab, GWL_STYLE));
    const RECT r = TabDisplayArea(client, count, first, rows, style);
    ::SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOCOPYBITS);
}

void CAlignManager::FitToTab(HWND window) {
    HWND holder = ::GetParent(window);
    if (holder && ClassOf(holder) == "SysTabControl32")
        FitIntoTab(window, holder);
}

INT_PTR CAlignManager::FindRecord(unsigned id, bool skipComboInner) const {
    // The first match wins, so of several records with one id the earliest in the list is found.
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        const WindowControl& record = records[i];
        if (static_cast<unsigned>(record.id) != id)
            continue;
        // The inner child of a combo box may carry the same id as a control of the dialog.
        if (skipComboInner && !std::strstr(record.className, "EDIT") &&
            ClassOf(::GetParent(record.hwnd)) == "ComboBox")
            continue;
        return i;
    }
    return -1;
}

// The caller gets a copy, and changes to it take effect only once SetControl stores it. An unknown
// id shows a message and yields a blank, disabled record.
CAlignManager::WindowControl CAlignManager::GetControl(unsigned id) {
    const INT_PTR at = FindRecord(id, true);
    if (at < 0) {
        AfxMessageBox("CAlignManager::WindowControl CAlignManager::GetControl - unknown control");
        return WindowControl();
    }
    return records[at];
}

void CAlignManager::SetControl(unsigned id, WindowControl record) {
    const INT_PTR at = FindRecord(id, false);
    if (at < 0) {
        AfxMessageBox("void CAlignManager::SetControl - unknown control");
        return;
    }
    // The record moves to the end of the list, so indexes found earlier may no longer hold and
    // Align reaches this control last.
    records.RemoveAt(at);
    records.Add(record);
}

void CAlignManager::StretchControl(unsigned id) {
    // Stopping here matters: SetControl also matches inner children of combo boxes, so going on
    // could overwrite such a record with the blank one.
    if (FindRecord(id, true) < 0) {
        GetControl(id); // shows the error
        return;
    }
    WindowControl record = GetControl(id);
    // Left and top stay while right and bottom follow the dialog: a control 100 wide becomes 200
    // wide when the dialog grows from 400 to 500.
    record.anchorTop = Top;
    record.anchorBottom = Bottom;
    record.anchorLeft = Left;
    record.anchorRight = Right;
    record.enabled = true;
    SetControl(id, record);
}

} // namespace LumicUtilities
