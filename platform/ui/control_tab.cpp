// The tab control: a strip of tabs with one selected, and the display area beneath them.
#include "ui/window.h"
#include "win/commctrl.h"

#include <algorithm>

namespace fw::ui {

namespace {

// Keeps a strip of tabs with at most one selected, and computes where they lie. TabControlProc
// works on the window's TabData; Layout recomputes the rectangles from the client area, style and
// texts whenever they are needed, so no positions are stored. Clicks, TCM_SETCURSEL,
// TCM_SETCURFOCUS and SelectTabItem change the selection through Select, which also sends the
// parent its notifications.
constexpr int kTabHeight = 20;
// Text widths are estimated from the number of characters, not measured with a font.
constexpr int kCharWidth = 6;
constexpr int kTabPadding = 6;

struct Tab {
    std::string text;
    // The caller's own value, only stored and handed back.
    LPARAM param = 0;
    int image = -1;
};

struct TabData : ControlData {
    std::vector<Tab> tabs;
    // Index of the selected tab, or -1 for none. Inserting and deleting adjust it so that it stays
    // with the same tab.
    int current = -1;
    // For both sizes 0 means not fixed: the width then follows the text and the height is
    // kTabHeight.
    int fixedWidth = 0;
    int fixedHeight = 0;

    void Describe(std::string& line) const override {
        line += " tabs=[";
        for (size_t i = 0; i < tabs.size(); ++i)
            line += (i ? ", \"" : "\"") + tabs[i].text + '"';
        line += "] sel=" + std::to_string(current);
    }
};

int TabHeight(const TabData& d) {
    return d.fixedHeight ? d.fixedHeight : kTabHeight;
}
// Without a fixed width, a text of four characters takes 4 * 6 + 2 * 6 = 36 pixels.
int TabLength(const TabData& d, const Tab& t) {
    return d.fixedWidth ? d.fixedWidth : static_cast<int>(t.text.size()) * kCharWidth + 2 * kTabPadding;
}

// Lays the tabs out in rows along the strip; returns each tab's rectangle in client coordinates.
std::vector<RECT> Layout(const Window& w, const TabData& d, int* rows) {
    RECT client;
    GetClientRect(w.handle, &client);
    const bool vertical = (w.style & TCS_VERTICAL) != 0;
    const bool far = (w.style & TCS_BOTTOM) != 0;
    // A vertical strip wraps even without TCS_MULTILINE.
    const bool multiline = (w.style & TCS_MULTILINE) != 0 || vertical;
    // Leaves out a margin of 2 pixels at each end.
    const int strip = (vertical ? client.bottom : client.right) - 4;
    std::vector<std::pair<int, int>> places; // (row, offset)
    int row = 0;
    int offset = 0;
    for (const Tab& t : d.tabs) {
        const int length = TabLength(d, t);
        // The test for offset > 0 keeps a tab longer than the strip in the row it starts, instead
        // of leaving an empty row before it. With a strip of 196 and tabs of 80, the third would
        // end at 240 and so opens row 1.
        if (multiline && offset > 0 && offset + length > strip) {
            ++row;
            offset = 0;
        }
        places.push_back({row, offset});
        offset += length;
    }
    *rows = d.tabs.empty() ? 0 : row + 1;
    std::vector<RECT> rects;
    const int h = TabHeight(d);
    for (size_t i = 0; i < d.tabs.size(); ++i) {
        const int length = TabLength(d, d.tabs[i]);
        // Row 0 lies next to the edge and later rows further in. At the bottom of a client area
        // 200 high, with tabs 20 high, row 1 has across 22 and spans y 158 to 178.
        const int across = 2 + places[i].first * h; // distance from the strip's edge
        const int along = 2 + places[i].second;
        RECT r;
        if (!vertical) {
            r.left = along;
            r.right = along + length;
            r.top = far ? client.bottom - across - h : across;
            r.bottom = r.top + h;
        } else {
            r.top = along;
            r.bottom = along + length;
            r.left = far ? client.right - across - h : across;
            r.right = r.left + h;
        }
        rects.push_back(r);
    }
    return rects;
}

// Returns whether index is now the chosen tab. Choosing the current tab again succeeds without any
// notification.
bool Select(Window& w, TabData& d, int index, bool notify) {
    if (index < 0 || static_cast<size_t>(index) >= d.tabs.size())
        return false;
    if (index == d.current)
        return true;
    if (notify && w.parent) {
        NMHDR hdr{w.handle, static_cast<UINT_PTR>(w.id), TCN_SELCHANGING};
        if (SendMessageA(w.parent, WM_NOTIFY, w.id, reinterpret_cast<LPARAM>(&hdr)))
            return false; // the parent refused the change
    }
    // Stored before TCN_SELCHANGE is sent, so a parent that asks for the selection in its handler
    // gets the new tab.
    d.current = index;
    InvalidateRect(w.handle, nullptr, TRUE);
    // The TCN_SELCHANGING handler may have destroyed the control, hence the second check.
    if (notify && w.parent && IsWindow(w.handle)) {
        NMHDR hdr{w.handle, static_cast<UINT_PTR>(w.id), TCN_SELCHANGE};
        SendMessageA(w.parent, WM_NOTIFY, w.id, reinterpret_cast<LPARAM>(&hdr));
    }
    return true;
}

// Writes only the fields that the mask asks for; text also needs a buffer from the caller.
void Fill(const Tab& t, TCITEMA* item) {
    if ((item->mask & TCIF_TEXT) && item->pszText)
        CopyOut(t.text, item->pszText, item->cchTextMax);
    if (item->mask & TCIF_PARAM)
        item->lParam = t.param;
    if (item->mask & TCIF_IMAGE)
        item->iImage = t.image;
}

// The reverse of Fill: fields not in the mask keep their value, which for a new tab is the
// default.
void Take(Tab& t, const TCITEMA* item) {
    if ((item->mask & TCIF_TEXT) && item->pszText)
        t.text = item->pszText;
    if (item->mask & TCIF_PARAM)
        t.param = item->lParam;
    if (item->mask & TCIF_IMAGE)
        t.image = item->iImage;
}

} // namespace

LRESULT CALLBACK TabControlProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    TabData& d = DataOf<TabData>(*w);
    // Worked out for every message, but it means something only where wParam is a tab index.
    const bool valid =
        static_cast<int>(wParam) >= 0 && static_cast<size_t>(static_cast<int>(wParam)) < d.tabs.size();
    switch (message) {
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(d.tabs.size());
    case TCM_INSERTITEMA: {
        auto* item = reinterpret_cast<const TCITEMA*>(lParam);
        if (!item)
            return -1;
        Tab t;
        Take(t, item);
        size_t at =
            std::min<size_t>(static_cast<size_t>(std::max<int>(0, static_cast<int>(wParam))), d.tabs.size());
        d.tabs.insert(d.tabs.begin() + at, t);
        // A tab inserted at or before the selected one moves it along: with current 2, inserting
        // at 1 gives 3.
        if (d.current >= static_cast<int>(at))
            ++d.current;
        // When nothing is selected, as with the first tab, inserting selects tab 0 without
        // notifying the parent.
        if (d.current < 0)
            d.current = 0;
        InvalidateRect(handle, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM:
        if (!valid)
            return FALSE;
        d.tabs.erase(d.tabs.begin() + wParam);
        // Deleting the selected tab leaves none selected; deleting an earlier one shifts the index
        // down.
        if (d.current == static_cast<int>(wParam))
            d.current = -1;
        else if (d.current > static_cast<int>(wParam))
            --d.current;
        return TRUE;
    case TCM_DELETEALLITEMS:
        d.tabs.clear();
        d.current = -1;
        return TRUE;
    case TCM_GETITEMA:
        if (!valid || !lParam)
            return FALSE;
        Fill(d.tabs[wParam], reinterpret_cast<TCITEMA*>(lParam));
        return TRUE;
    case TCM_SETITEMA:
        if (!valid || !lParam)
            return FALSE;
        Take(d.tabs[wParam], reinterpret_cast<const TCITEMA*>(lParam));
        return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
        return d.current;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
        // Read before Select changes it. It is returned even when the parent refuses the change.
        const int previous = d.current;
        if (!valid)
            return -1;
        // TCM_SETCURSEL changes the tab silently; TCM_SETCURFOCUS notifies the parent and can be
        // refused.
        Select(*w, d, static_cast<int>(wParam), message == TCM_SETCURFOCUS);
        return previous;
    }
    case TCM_GETROWCOUNT: {
        int rows = 0;
        Layout(*w, d, &rows);
        return rows;
    }
    case TCM_GETITEMRECT: {
        int rows = 0;
        auto rects = Layout(*w, d, &rows);
        if (!valid || !lParam)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = rects[wParam];
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        int rows = 0;
        auto rects = Layout(*w, d, &rows);
        for (size_t i = 0; i < rects.size(); ++i) {
            const RECT& r = rects[i];
            // The right and lower edges do not count, so a point between two neighbouring tabs
            // hits just one.
            if (info->pt.x >= r.left && info->pt.x < r.right && info->pt.y >= r.top &&
                info->pt.y < r.bottom) {
                info->flags = 6; // TCHT_ONITEM
                return static_cast<LRESULT>(i);
            }
        }
        info->flags = 1; // TCHT_NOWHERE
        return -1;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        int rows = 0;
        Layout(*w, d, &rows);
        // An empty control still sets aside one row.
        const int strip = std::max(rows, 1) * TabHeight(d) + 2;
        // A wParam of 0 shrinks a window rectangle to its display area; any other value grows a
        // display area to the window around it. With one row of 20, the rectangle 0, 0, 200, 100
        // shrinks to 4, 26, 196, 96.
        const int sign = wParam ? -1 : 1;
        RECT edges{4, 4, 4, 4};
        const bool vertical = (w->style & TCS_VERTICAL) != 0;
        const bool far = (w->style & TCS_BOTTOM) != 0;
        // A reference, so that the strip is added to the one edge where the tabs stand.
        LONG& side = vertical ? (far ? edges.right : edges.left) : (far ? edges.bottom : edges.top);
        side += strip;
        r->left += sign * edges.left;
        r->top += sign * edges.top;
        r->right -= sign * edges.right;
        r->bottom -= sign * edges.bottom;
        return 0;
    }
    case TCM_SETITEMSIZE: {
        const LRESULT old = MAKELONG(d.fixedWidth, d.fixedHeight);
        d.fixedWidth = LOWORD(lParam);
        d.fixedHeight = HIWORD(lParam);
        return old;
    }
    case WM_LBUTTONDOWN: {
        if (w->style & WS_DISABLED)
            return 0;
        TCHITTESTINFO info{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0};
        // Goes through the control's own hit test, so that clicks and TCM_HITTEST give the same
        // tab.
        const int hit =
            static_cast<int>(TabControlProc(handle, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        if (hit >= 0)
            Select(*w, d, hit, true);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

// Acts like a click, so a hidden or disabled control is refused and the parent is notified.
bool SelectTabItem(HWND tab, int index) {
    WindowPtr w = Find(tab);
    if (!w || w->className != "SysTabControl32" || !IsWindowVisible(tab) || !IsWindowEnabled(tab))
        return false;
    TabData& d = DataOf<TabData>(*w);
    // The selection is compared once more because the parent may pick another tab while handling
    // TCN_SELCHANGE.
    return Select(*w, d, index, true) && d.current == index;
}

// For an index out of range the result is false and rect stays as it was.
bool TabItemRect(HWND tab, int index, RECT& rect) {
    WindowPtr w = Find(tab);
    if (!w || w->className != "SysTabControl32")
        return false;
    return SendMessageA(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect)) != 0;
}

} // namespace fw::ui

void InitCommonControls() {
    fw::ui::EnsureBuiltinClasses();
}
