/*
 * Paints a two-column report list of names and values row by row and runs the in-place edit of one
 * value at a time. A click goes from WindowProc through HitCell to OnCellClick, which ends the
 * edit in progress, marks the new row in editIndex, repaints and hands the point to the row.
 * EndEdit is the way out of an edit: it lets the row close its box and then tells the listener,
 * which may call back into the grid. Painting and tool tips use a list index directly as an index
 * into items, so the two must stay in the same order.
 */
#include "utilities/CPropertyListCtrl.h"

#include "utilities/CItemGeneric.h"
#include "utilities/GridPainting.h"

#include <algorithm>
#include <cstring>

namespace LumicUtilities {

namespace {

constexpr DWORD kGridStyle = 0x5080C40D; // child, visible, border, report, single selection, owner-drawn,
                                         // no column header
constexpr DWORD kGridExtendedStyle = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
constexpr size_t kTipLength = 79; // the notification's own buffer holds 80 characters

} // namespace

// The list's parent receives the measure request, and MFC reflects it back here. Tip text is
// handled in both forms because the tip window asks for it in either ANSI or Unicode.
BEGIN_MESSAGE_MAP(CPropertyListCtrl, CListCtrl)
ON_WM_SIZE()
ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipTextA)
ON_NOTIFY_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipTextW)
ON_WM_MEASUREITEM_REFLECT()
END_MESSAGE_MAP()

CPropertyListCtrl::~CPropertyListCtrl() {
    // Dropped first, so that an EndEdit reached while the rows are being destroyed finds no row to
    // end.
    editIndex = -1;
    items.clear();
}

void CPropertyListCtrl::Init() {
    listener = nullptr;
    editIndex = -1;
    // A CFont must be empty before it takes a new handle, so the old one is deleted first here and
    // for the bold font below.
    normalFont.DeleteObject();
    normalFont.CreateStockObject(DEFAULT_GUI_FONT);
    // The bold font is the normal one with its weight changed, so a selected row keeps the same
    // face and size.
    LOGFONTA bold{};
    normalFont.GetLogFont(&bold);
    bold.lfWeight = FW_BOLD;
    boldFont.DeleteObject();
    boldFont.CreateFontIndirect(&bold);
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(kGridStyle));
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, kGridExtendedStyle);
    InsertColumn(0, "Name");
    InsertColumn(1, "Value");
    SetColumnWidths();
    // The list asks its owner for the height of the now owner-drawn rows again.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// Runs as the window handle is attached, which makes tips work for a dialog control that is
// subclassed as well as for a created window.
void CPropertyListCtrl::PreSubclassWindow() {
    CListCtrl::PreSubclassWindow();
    EnableToolTips(TRUE);
}

void CPropertyListCtrl::SetColumnWidths() {
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // Limited here and not in the setter, so the field keeps whatever was passed. With 30 percent
    // of a client 200 pixels wide, the columns get 60 and 140.
    const int percent = std::clamp(nameColumnPercent, 0, 100);
    const int width = client.Width();
    SetColumnWidth(0, static_cast<short>(width * percent / 100));
    SetColumnWidth(1, static_cast<short>(width * (100 - percent) / 100));
}

void CPropertyListCtrl::OnSize(UINT type, int cx, int cy) {
    CListCtrl::OnSize(type, cx, cy);
    SetColumnWidths();
}

void CPropertyListCtrl::SetNameColumnPercent(int percent) {
    nameColumnPercent = percent;
    SetColumnWidths();
}

IPropertyListCtrlItem* CPropertyListCtrl::AddItem(const char* name) {
    // The row is appended to items and to the end of the window's list, so one index names it in
    // both. The grid owns the row: the returned pointer is good until the rows are removed or the
    // grid goes. Names are not checked for duplicates.
    auto row = std::make_shared<CPropertyItem>(name, this);
    items.push_back(row);
    if (m_hWnd)
        InsertItem(GetItemCount(), row->name.c_str());
    return row.get();
}

void CPropertyListCtrl::Refresh() {
    for (auto& row : items)
        row->UpdateText();
    if (m_hWnd)
        Invalidate(TRUE);
}

// Compares names exactly, case included, and returns the first match, so of two rows with one name
// the earlier is found.
CPropertyItem* CPropertyListCtrl::Row(const char* name) const {
    if (!name)
        return nullptr;
    for (const auto& row : items)
        if (row->name == name)
            return row.get();
    return nullptr;
}

IPropertyListCtrlItem* CPropertyListCtrl::FindItem(const char* name) {
    return Row(name);
}

const PropertyValue& CPropertyListCtrl::GetValue(const char* name) {
    // The one answer for a name that no row has, the same object for every caller.
    static const PropertyValue none;
    // Ending the edit first makes text still in the open box count. The listener may change the
    // rows during that call, so the row is looked up afterwards.
    EndEdit();
    const CPropertyItem* row = Row(name);
    return row ? row->value : none;
}

void CPropertyListCtrl::SetProperty(const char* name, PropertyValue value) {
    EndEdit();
    CPropertyItem* row = Row(name);
    if (!row)
        return;
    row->SetValue(std::move(value));
    // The shown text is a separate copy of the value's content, so it is rebuilt from what the row
    // now holds before the repaint.
    row->text = PropertyValueToText(row->value);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CPropertyListCtrl::RemoveAll() {
    // Must come while the row still exists, since it reads items. The window's rows then go before
    // the objects they are painted from.
    EndEdit();
    if (m_hWnd)
        DeleteAllItems();
    items.clear();
}

// Does nothing to the rows when no edit is open. With a listener set, an edit that ends without
// Escape held is reported whether or not the value differs from before.
void CPropertyListCtrl::EndEdit() {
    if (editIndex >= 0 && static_cast<size_t>(editIndex) < items.size()) {
        // Held while the listener runs: it may remove every row.
        const std::shared_ptr<CPropertyItem> row = items[static_cast<size_t>(editIndex)];
        row->EndEdit();
        if (listener) {
            // Cleared before the listener runs: a listener that calls GetValue, SetProperty or
            // RemoveAll enters EndEdit again, which would otherwise end and report the same edit
            // twice.
            editIndex = -1;
            if (!EscapeHeldDown())
                listener->OnItemChanged(row.get());
        }
    }
    editIndex = -1;
}

void CPropertyListCtrl::MeasureItem(LPMEASUREITEMSTRUCT measure) {
    if (!measure)
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    // The height comes from the window's font: text height plus external leading plus 10 pixels,
    // so 13 and 0 give 23. If the metrics can't be read, the height passed in stays.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    if (GetTextMetricsA(dc, &metrics))
        measure->itemHeight = static_cast<UINT>(metrics.tmHeight + 10 + metrics.tmExternalLeading);
    if (previous)
        SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
}

void CPropertyListCtrl::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (!draw || draw->itemID >= items.size())
        return;
    // Keeps the row alive to the end of the paint, even if items changes meanwhile.
    const std::shared_ptr<CPropertyItem> row = items[draw->itemID];
    HDC dc = draw->hDC;
    CDC* cdc = CDC::FromHandle(dc);
    const CRect bounds(draw->rcItem);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    HGDIOBJ previousFont = SelectObject(dc, (selected ? boldFont : normalFont).GetSafeHandle());
    int x = bounds.left;
    const int columns = GetColumnCount();
    for (int column = 0; column < columns; ++column) {
        const int width = GetColumnWidth(column);
        const CRect cell(x + 5, bounds.top, x + width, bounds.bottom);
        char text[2048] = "";
        GetItemText(static_cast<int>(draw->itemID), column, text, sizeof text);
        if (column == 0) {
            // Clears the whole row, value cell included, so it has to happen in the first column,
            // before the value is drawn.
            FillSolid(dc, bounds, GetSysColor(COLOR_WINDOW));
            if (selected)
                FillSolid(dc, cell, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            DrawCellText(dc, text, cell);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            x += width;
        } else if (column == 1) {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            if (row->editorPending)
                row->CreateEditor();
            CItemGeneric& editor = *row->editor;
            // The editor's rectangles are set anew at each paint and so follow column widths and
            // scrolling. For a cell from 65 to 200 and a 16-pixel button, the text gets 65 to 184
            // and the button 184 to 200, ending one pixel above the cell's bottom.
            editor.textRect = cell;
            if (editor.hasButton) {
                editor.textRect.right -= editor.buttonWidth;
                editor.buttonRect =
                    CRect(cell.right - editor.buttonWidth, cell.top, cell.right, cell.bottom - 1);
                editor.DrawButton(cdc);
            }
            editor.DrawValue(cdc);
        } else {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        }
    }
    if (previousFont)
        SelectObject(dc, previousFont);
}

bool CPropertyListCtrl::HitCell(POINT point, int& row, int& column, RECT* cellRect) const {
    if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT)
        return false;
    const int top = GetTopIndex();
    // The page count covers fully visible rows, so this index takes in a partly visible one below
    // them: top 4 with 10 per page checks rows 4 to 14. An empty list gives -1 and the loop does
    // not run.
    const int last = std::min(top + GetCountPerPage(), GetItemCount() - 1);
    const int columns = GetColumnCount();
    for (int i = std::max(top, 0); i <= last; ++i) {
        CRect bounds;
        if (!GetItemRect(i, &bounds, LVIR_BOUNDS) || point.y < bounds.top || point.y >= bounds.bottom ||
            point.x < bounds.left || point.x >= bounds.right)
            continue;
        int x = bounds.left;
        for (int c = 0; c < columns; ++c) {
            const int width = GetColumnWidth(c);
            // Both edges count, so a point on a shared border belongs to the left column: with a
            // first column from 0 to 60, x = 60 is column 0.
            if (point.x >= x && point.x <= x + width) {
                row = i;
                column = c;
                if (cellRect)
                    *cellRect = CRect(x, bounds.top, x + width, bounds.bottom);
                return true;
            }
            x += width;
        }
        // The point is in this row but beyond its columns, and no other row can contain it.
        return false;
    }
    return false;
}

LRESULT CPropertyListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base class handles the click first. That may run arbitrary handlers, hence the check
    // below that the window still exists.
    const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
    // The click's own point: the cursor may have moved on since.
    if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) && m_hWnd)
        OnCellClick(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    return result;
}

void CPropertyListCtrl::OnCellClick(POINT point) {
    int row = -1, column = -1;
    if (!HitCell(point, row, column, nullptr)) {
        EndEdit();
        return;
    }
    if (column != 1) {
        // Selects before ending the edit, because the listener called there may remove or reorder
        // rows and make the index stale.
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EndEdit();
        return;
    }
    // Holding the row also keeps its address from being reused, so the comparison after EndEdit
    // can't mistake a new row for this one.
    const std::shared_ptr<CPropertyItem> clicked = items[static_cast<size_t>(row)];
    EndEdit();
    if (static_cast<size_t>(row) >= items.size() || items[static_cast<size_t>(row)] != clicked)
        return; // a listener changed the rows meanwhile
    editIndex = row;
    if (!EnsureVisible(row, TRUE))
        return;
    CRect bounds, client;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    GetClientRect(&client);
    const int valueLeft = bounds.left + GetColumnWidth(0);
    // Scrolling by the cell's own offset moves its left edge towards the client's: a row starting
    // at -100 with a 60-pixel name column gives -40, a scroll back by 40.
    if (valueLeft < 0 || valueLeft > client.Width())
        Scroll(CSize(valueLeft, 0));
    if (GetColumnWidth(1) < 5)
        return;
    // The editor and its rectangles come from painting: bring them up to date first.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    clicked->OnClick(point);
}

INT_PTR CPropertyListCtrl::OnToolHitTest(CPoint point, TOOLINFOA* tool) const {
    int row = -1, column = -1;
    RECT cell;
    if (!HitCell(point, row, column, &cell))
        return -1;
    CRect client;
    GetClientRect(&client);
    cell.right = std::min(cell.right, client.right);
    // Each cell gets its own id, so moving to another cell counts as another tool. Row 3, column 1
    // gives 3074, and TipText gets the row back as 3073 / 1024 = 3. The added 1 keeps the first
    // cell's id from being 0, which the text handlers ignore.
    const INT_PTR id = static_cast<INT_PTR>(row) * 1024 + column + 1;
    if (tool) {
        tool->hwnd = m_hWnd;
        tool->uId = static_cast<UINT_PTR>(id);
        tool->rect = cell;
        // Makes the tip ask for its text when it needs it, which leads to the two handlers below.
        tool->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return id;
}

// The column drops out in the division, so both cells of a row show the same description. The id
// must not be 0; both callers check that.
std::string CPropertyListCtrl::TipText(UINT_PTR toolId) const {
    const size_t row = (toolId - 1) / 1024;
    // A tip asked for after its row was removed has nothing to show.
    std::string text = row < items.size() ? items[row]->description : std::string();
    if (text.size() > kTipLength)
        text.resize(kTipLength);
    return text;
}

void CPropertyListCtrl::OnToolTipTextA(UINT, NMHDR* header, LRESULT* result) {
    if (!header || header->idFrom == 0)
        return;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    const std::string text = TipText(header->idFrom);
    // At most 79 characters and the terminator, which exactly fills the 80-character buffer.
    std::memcpy(info->szText, text.c_str(), text.size() + 1);
    info->lpszText = info->szText;
    *result = 0;
}

void CPropertyListCtrl::OnToolTipTextW(UINT, NMHDR* header, LRESULT* result) {
    if (!header || header->idFrom == 0)
        return;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    const std::string text = TipText(header->idFrom);
    size_t i = 0;
    // Widens each byte by its number, without a code page. The step through unsigned char prevents
    // sign extension: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; i < text.size(); ++i)
        info->szText[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    info->szText[i] = 0;
    info->lpszText = info->szText;
    *result = 0;
}

} // namespace LumicUtilities
