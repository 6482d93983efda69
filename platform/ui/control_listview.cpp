// The list-view control in report view: columns, items with a text per column and a state, a top row,
// horizontal scrolling, and owner-drawn rows whose height the parent measures.
#include "ui/window.h"
#include "win/draw.h"
#include "win/listview.h"

#include <algorithm>

namespace fw::ui {

namespace {

// Keeps a report-view list in memory and answers the list-view messages on it. ListViewProc looks
// up the window, takes its ListViewData and reads or changes the columns, rows, top row and
// horizontal offset there. Painting, mouse hits and LVM_GETITEMRECT share RowBounds, so they agree
// on where a row lies. Row contents are drawn by the parent, which gets WM_DRAWITEM for each row
// in view and WM_MEASUREITEM when the row height is not known.
struct Column {
    std::string text;
    int width = 0;
};

// texts[0] is the item's own text and texts[n] that of sub-item n. The vector may be shorter than
// the column list; a text beyond its end reads as empty.
struct Row {
    std::vector<std::string> texts;
    UINT state = 0;
};

struct ListViewData : ControlData {
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD extended = 0;
    // An index into rows, not a pixel offset: the first row below the header.
    int top = 0;
    // Pixels by which the columns are shifted to the left; LVM_SCROLL keeps it from going below 0.
    int scrollX = 0;
    int rowHeight = 0; // 0: measure again
    // The row last selected by a click or by LVM_SETITEMSTATE on a single row, unless
    // LVM_SETSELECTIONMARK set another; -1 means none.
    int selectionMark = -1;

    void Describe(std::string& line) const override {
        line += " columns=[";
        // The inner parentheses build a std::string first, so the separator is joined to a string
        // and not added to a pointer. Two columns give: "Name"=120, "Size"=60.
        for (size_t i = 0; i < columns.size(); ++i)
            line += (i ? ", " : "") + ('"' + columns[i].text + "\"=") + std::to_string(columns[i].width);
        line += "] rows=[";
        for (size_t i = 0; i < rows.size(); ++i) {
            line += (i ? ", " : "") + ('"' + (rows[i].texts.empty() ? "" : rows[i].texts[0]) + '"');
            if (rows[i].state & LVIS_SELECTED)
                line += " selected";
        }
        line += "]";
    }
    // The cast to int turns away -1 and other negative indexes, while the second test compares the
    // full value. An index that passes can be used on rows directly.
    bool Valid(WPARAM index) const {
        return static_cast<int>(index) >= 0 && static_cast<size_t>(index) < rows.size();
    }
};

int HeaderHeight(const Window& w) {
    return (w.style & LVS_NOCOLUMNHEADER) ? 0 : 20;
}

// The result is cached in d.rowHeight, so the parent is asked once and then again only after
// WM_SETFONT or a frame change has reset it to 0.
int RowHeight(Window& w, ListViewData& d) {
    if (d.rowHeight > 0)
        return d.rowHeight;
    // Set before the parent is asked: if its handler sends a message that needs the row height,
    // that call finds 17 here and does not ask again.
    d.rowHeight = 17;
    if ((w.style & LVS_OWNERDRAWFIXED) && w.parent) {
        // The owner answers the height of every row, as for an owner-drawn list.
        MEASUREITEMSTRUCT measure{ODT_LISTVIEW, static_cast<UINT>(w.id), 0, 0, 0, 0};
        measure.itemHeight = 17;
        SendMessageA(w.parent, WM_MEASUREITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&measure));
        // A parent that leaves the structure alone, or answers 0, gets the default of 17. The
        // height must stay above 0 because PerPage divides by it.
        if (measure.itemHeight > 0)
            d.rowHeight = static_cast<int>(measure.itemHeight);
    }
    return d.rowHeight;
}

int TotalWidth(const ListViewData& d) {
    int sum = 0;
    for (const Column& c : d.columns)
        sum += c.width;
    return sum;
}

// Client coordinates; a row above the top row gets a position above the header's lower edge. With
// a 20 pixel header, rows of 17 and top 2, row 4 spans y 54 to 71.
RECT RowBounds(Window& w, ListViewData& d, int index) {
    const int h = RowHeight(w, d);
    const int y = HeaderHeight(w) + (index - d.top) * h;
    return RECT{-d.scrollX, y, TotalWidth(d) - d.scrollX, y + h};
}

// Counts whole rows only: a client height of 200 less a header of 20 gives 180 / 17 = 10. A client
// area lower than the header gives 0.
int PerPage(Window& w, ListViewData& d) {
    RECT client;
    GetClientRect(w.handle, &client);
    return std::max(0, (client.bottom - HeaderHeight(w)) / RowHeight(w, d));
}

void Paint(Window& w, ListViewData& d, HDC given) {
    // A context in wParam is drawn into instead of the window (off-screen painting).
    PAINTSTRUCT ps{};
    HDC dc = given ? given : BeginPaint(w.handle, &ps);
    if ((w.style & LVS_OWNERDRAWFIXED) && w.parent) {
        // One row more than PerPage, so that a row cut off by the lower edge is drawn too.
        const int last = std::min<int>(static_cast<int>(d.rows.size()), d.top + PerPage(w, d) + 1);
        // The parent's WM_DRAWITEM handler may destroy the list, so the window is checked again
        // before each row.
        for (int i = std::max(0, d.top); i < last && IsWindow(w.handle); ++i) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_LISTVIEW;
            draw.CtlID = static_cast<UINT>(w.id);
            draw.itemID = static_cast<UINT>(i);
            draw.itemAction = ODA_DRAWENTIRE;
            // The parent expects owner-draw flags, so the list's own state bits are translated
            // here.
            draw.itemState = ((d.rows[i].state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                             ((d.rows[i].state & LVIS_FOCUSED) ? ODS_FOCUS : 0);
            draw.hwndItem = w.handle;
            draw.hDC = dc;
            draw.rcItem = RowBounds(w, d, i);
            SendMessageA(w.parent, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&draw));
        }
    }
    if (!given)
        EndPaint(w.handle, &ps);
}

// Changes only the bits in mask. Index -1 means every row; any other index must have been checked
// by the caller.
void SetState(ListViewData& d, int index, UINT state, UINT mask) {
    auto apply = [&](Row& row) { row.state = (row.state & ~mask) | (state & mask); };
    if (index == -1) {
        for (Row& row : d.rows)
            apply(row);
        return;
    }
    // Selection and focus belong to one row at a time: a bit about to be set is first taken from
    // all rows. Clearing a bit leaves the other rows alone, and selecting without focusing leaves
    // the focus where it was.
    if ((state & mask & LVIS_SELECTED) || (state & mask & LVIS_FOCUSED))
        for (Row& row : d.rows)
            row.state &= ~(state & mask & (LVIS_SELECTED | LVIS_FOCUSED));
    apply(d.rows[index]);
}

} // namespace

LRESULT CALLBACK ListViewProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    ListViewData& d = DataOf<ListViewData>(*w);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFONT:
        d.rowHeight = 0;
        return DefWindowProcA(handle, message, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
        // A frame change can follow a change of style, so the height is measured again at its next
        // use.
        if (auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam); pos && (pos->flags & SWP_FRAMECHANGED))
            d.rowHeight = 0;
        return DefWindowProcA(handle, message, wParam, lParam);
    case WM_PAINT:
        Paint(*w, d, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        SetFocus(handle);
        const int y = GET_Y_LPARAM(lParam);
        // Starts at the top row, so rows scrolled out above cannot be hit. Only y is compared: a
        // click to the right of the last column still selects, and one on the header or below the
        // last row changes nothing.
        for (int i = std::max(0, d.top); i < static_cast<int>(d.rows.size()); ++i) {
            const RECT r = RowBounds(*w, d, i);
            if (y >= r.top && y < r.bottom) {
                SetState(d, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                d.selectionMark = i;
                InvalidateRect(handle, nullptr, TRUE);
                break;
            }
        }
        return 0;
    }
    case LVM_GETHEADER:
        // The list answers its header's messages itself.
        return reinterpret_cast<LRESULT>(handle);
    // Header messages arrive here because LVM_GETHEADER hands out the list's own handle.
    case HDM_GETITEMCOUNT:
        return static_cast<LRESULT>(d.columns.size());
    case LVM_INSERTCOLUMNA: {
        auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!column)
            return -1;
        Column c;
        if ((column->mask & LVCF_TEXT) && column->pszText)
            c.text = column->pszText;
        if (column->mask & LVCF_WIDTH)
            c.width = column->cx;
        // An index past the end appends; the caller gets the index really used.
        const size_t at = std::min(static_cast<size_t>(wParam), d.columns.size());
        d.columns.insert(d.columns.begin() + static_cast<std::ptrdiff_t>(at), c);
        return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
        if (wParam >= d.columns.size())
            return FALSE;
        d.columns.erase(d.columns.begin() + static_cast<std::ptrdiff_t>(wParam));
        InvalidateRect(handle, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || wParam >= d.columns.size() || HeaderHeight(*w) == 0)
            return FALSE;
        // Columns lie side by side from the scrolled left edge: with widths 100 and 60 and scrollX
        // 30, column 1 runs from 70 to 130.
        int left = -d.scrollX;
        for (size_t i = 0; i < wParam; ++i)
            left += d.columns[i].width;
        *rect = RECT{left, 0, left + d.columns[wParam].width, HeaderHeight(*w)};
        return TRUE;
    }
    case LVM_GETSELECTIONMARK:
        return d.selectionMark;
    case LVM_SETSELECTIONMARK:
        return std::exchange(d.selectionMark, static_cast<int>(lParam));
    case LVM_GETCOLUMNWIDTH:
        return wParam < d.columns.size() ? d.columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH:
        if (wParam >= d.columns.size())
            return FALSE;
        d.columns[wParam].width = static_cast<short>(LOWORD(lParam));
        InvalidateRect(handle, nullptr, TRUE);
        return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD previous = d.extended;
        // A mask of 0 stands for all bits; otherwise bits outside the mask keep their value.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        d.extended = (d.extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return d.extended;
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(d.rows.size());
    case LVM_INSERTITEMA: {
        auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        // Only whole items are inserted; texts of sub-items are added afterwards with
        // LVM_SETITEMTEXTA.
        if (!item || item->iSubItem != 0)
            return -1;
        Row row;
        row.texts.push_back((item->mask & LVIF_TEXT) && item->pszText ? item->pszText : "");
        if (item->mask & LVIF_STATE)
            row.state = item->state & item->stateMask;
        // A negative index inserts at the front and one past the end appends.
        const size_t at = std::min(static_cast<size_t>(std::max(item->iItem, 0)), d.rows.size());
        d.rows.insert(d.rows.begin() + static_cast<std::ptrdiff_t>(at), row);
        InvalidateRect(handle, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case LVM_DELETEITEM:
        if (!d.Valid(wParam))
            return FALSE;
        d.rows.erase(d.rows.begin() + static_cast<std::ptrdiff_t>(wParam));
        InvalidateRect(handle, nullptr, TRUE);
        return TRUE;
    case LVM_DELETEALLITEMS:
        d.rows.clear();
        // With no rows left, the old top row and mark would point at nothing.
        d.top = 0;
        d.selectionMark = -1;
        InvalidateRect(handle, nullptr, TRUE);
        return TRUE;
    case LVM_GETITEMTEXTA:
    case LVM_SETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        // A negative sub-item must be refused before the cast to size_t, which would make it a
        // huge index.
        if (!item || !d.Valid(wParam) || item->iSubItem < 0)
            return 0;
        auto& texts = d.rows[wParam].texts;
        const size_t sub = static_cast<size_t>(item->iSubItem);
        if (message == LVM_SETITEMTEXTA) {
            // Setting sub-item 3 of a row with one text grows it to four, with empty texts
            // between.
            if (texts.size() <= sub)
                texts.resize(sub + 1);
            texts[sub] = item->pszText ? item->pszText : "";
            InvalidateRect(handle, nullptr, TRUE);
            return TRUE;
        }
        return CopyOut(sub < texts.size() ? texts[sub] : std::string(), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        // -1 is let through although it is no valid index, because SetState takes it as all rows.
        if (!item || (static_cast<int>(wParam) != -1 && !d.Valid(wParam)))
            return FALSE;
        SetState(d, static_cast<int>(wParam), item->state, item->stateMask);
        // Only selecting a single row moves the mark, not deselecting or changing all rows.
        if (static_cast<int>(wParam) >= 0 && (item->state & item->stateMask & LVIS_SELECTED))
            d.selectionMark = static_cast<int>(wParam);
        InvalidateRect(handle, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return d.Valid(wParam) ? (d.rows[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !d.Valid(wParam))
            return FALSE;
        *rect = RowBounds(*w, d, static_cast<int>(wParam));
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return d.top;
    case LVM_GETCOUNTPERPAGE:
        return PerPage(*w, d);
    case LVM_ENSUREVISIBLE: {
        if (!d.Valid(wParam))
            return FALSE;
        // Counts at least one row per page, so that a very low window still brings the index to
        // the top.
        const int index = static_cast<int>(wParam), page = std::max(1, PerPage(*w, d));
        // Scrolls no further than needed. With top 0 and 10 rows per page, index 12 gives top 3,
        // which makes it the last whole row.
        if (index < d.top)
            d.top = index;
        else if (index >= d.top + page)
            d.top = index - page + 1;
        return TRUE;
    }
    case LVM_SCROLL:
        d.scrollX = std::max(0, d.scrollX + static_cast<int>(wParam));
        // The vertical distance comes in pixels but moves by whole rows, rounded towards zero: 40
        // pixels at height 17 move two rows, 10 move none. The inner max keeps the clamp's bounds
        // in order when the list is empty.
        if (const int h = RowHeight(*w, d); h > 0)
            d.top = std::clamp(d.top + static_cast<int>(lParam) / h, 0,
                               std::max(0, static_cast<int>(d.rows.size()) - 1));
        InvalidateRect(handle, nullptr, TRUE);
        return TRUE;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

} // namespace fw::ui
