// The combo box and the list box: a list of texts with item data and one selection.
#include "ui/window.h"

#include <cstring>
#include <strings.h>

namespace fw::ui {

namespace {

// Implements the combo box and the list box over one shared item list, with a single selected
// index. Both window procedures hand their list messages to ListMessage, where each pair of CB and
// LB messages shares a case. A combo box also has to keep its window text, and its inner edit if
// it has one, in step with the selection, which ShowSelection does after a selection is set or
// cleared. PickListItem plays the part of the user: it selects an item and sends the notices that
// ListMessage does not send itself.
struct Item {
    std::string text;
    LPARAM data = 0;
};

struct ListData : ControlData {
    std::vector<Item> items;
    // Either -1 for no selection or an index into items. Code that inserts or erases items must
    // adjust it, because ShowSelection indexes with it unchecked.
    int current = -1;
    bool dropped = false;
    HWND edit = nullptr; // the inner edit of a drop-down combo box

    void Describe(std::string& line) const override {
        line += " items=[";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                line += ", ";
            line += '"' + items[i].text + '"';
            if (items[i].data)
                line += "=" + std::to_string(items[i].data);
        }
        line += "] sel=" + std::to_string(current);
    }

    bool Valid(WPARAM index) const {
        // The signed test rejects the -1 that callers pass for "none", and the second test rejects
        // indexes past the end.
        return static_cast<int>(index) >= 0 && static_cast<size_t>(index) < items.size();
    }

    int Insert(int at, const char* text, bool sorted) {
        Item item{text ? text : "", 0};
        if (sorted) {
            // Sorting overrides the requested position. Equal texts are passed over, so a new
            // "BEE" added to "Ant", "bee" lands at index 2, after its equal.
            at = 0;
            while (static_cast<size_t>(at) < items.size() &&
                   strcasecmp(items[at].text.c_str(), item.text.c_str()) <= 0)
                ++at;
        } else if (at < 0 || static_cast<size_t>(at) > items.size()) {
            // A negative position appends, which is how the add messages use it with -1; one past
            // the end does the same.
            at = static_cast<int>(items.size());
        }
        items.insert(items.begin() + at, item);
        // Keeps the same item selected when the new one goes in at or before it: with 2 selected,
        // an insert at 1 makes it 3. No selection stays -1, as the position is never negative
        // here.
        if (current >= at)
            ++current;
        return at;
    }

    // Windows' search: after start (wrapping), a prefix or the whole text, ignoring letter case.
    int Search(WPARAM start, const char* text, bool exact) const {
        if (!text || items.empty())
            return -1;
        const size_t n = items.size();
        // The start item itself is tried last: with 3 items and start 1 the order is 2, 0, 1. An
        // invalid start such as -1 begins at item 0.
        const size_t first = Valid(start) ? static_cast<size_t>(start) + 1 : 0;
        const size_t length = strlen(text);
        for (size_t k = 0; k < n; ++k) {
            const Item& item = items[(first + k) % n];
            // The prefix form compares only as many characters as the search text has, so an empty
            // text matches the first item tried.
            if (exact ? strcasecmp(item.text.c_str(), text) == 0
                      : strncasecmp(item.text.c_str(), text, length) == 0)
                return static_cast<int>((first + k) % n);
        }
        return -1;
    }
};

bool IsCombo(const Window& w) {
    return w.className == "ComboBox";
}
DWORD ComboType(const Window& w) {
    // The low two bits hold the combo box kind: simple, drop-down or drop-down list.
    return w.style & 3;
}

// The window text of a combo box follows its selection.
void ShowSelection(Window& w, ListData& d) {
    if (!IsCombo(w))
        return;
    w.text = d.current >= 0 ? d.items[d.current].text : std::string();
    if (IsWindow(d.edit)) {
        // The inner edit answers WM_SETTEXT with its own change notices to the combo box, so
        // setting a selection from code can also reach the parent as CBN_EDITUPDATE and
        // CBN_EDITCHANGE.
        SendMessageA(d.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.text.c_str()));
    }
    InvalidateRect(w.handle, nullptr, TRUE);
}

LRESULT ListMessage(Window& w, ListData& d, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool combo = IsCombo(w);
    // The two classes use different bits for sorting, so the style can be tested only once the
    // class is known.
    const bool sorted = (w.style & (combo ? CBS_SORT : LBS_SORT)) != 0;
    // Only some messages carry a text here; for others lParam is the caller's output buffer or
    // plain item data.
    const char* text = reinterpret_cast<const char*>(lParam);
    // The list box messages mirror the combo box ones.
    switch (message) {
    case CB_ADDSTRING:
    case LB_ADDSTRING:
        return d.Insert(-1, text, sorted);
    case CB_INSERTSTRING:
    case LB_INSERTSTRING:
        // Passes false for sorting, so the given position holds even in a sorted list.
        return d.Insert(static_cast<int>(wParam), text, false);
    case CB_DELETESTRING:
    case LB_DELETESTRING:
        if (!d.Valid(wParam))
            return -1;
        d.items.erase(d.items.begin() + wParam);
        // Erasing the selected item leaves nothing selected. Erasing one before it moves the index
        // down to follow its item: with 3 selected, deleting 1 gives 2.
        if (d.current == static_cast<int>(wParam)) {
            d.current = -1;
            ShowSelection(w, d);
        } else if (d.current > static_cast<int>(wParam)) {
            --d.current;
        }
        return static_cast<LRESULT>(d.items.size());
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
        d.items.clear();
        d.current = -1;
        ShowSelection(w, d);
        return CB_OKAY;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
        return static_cast<LRESULT>(d.items.size());
    case CB_GETCURSEL:
    case LB_GETCURSEL:
        return d.current;
    case CB_SETCURSEL:
    case LB_SETCURSEL:
        // An index of -1 is the usual way to clear the selection, so the -1 returned here does not
        // always mean an error.
        if (!d.Valid(wParam)) {
            d.current = -1;
            ShowSelection(w, d);
            return -1;
        }
        d.current = static_cast<int>(wParam);
        ShowSelection(w, d);
        return d.current;
    case CB_GETLBTEXT:
    case LB_GETTEXT:
        // The copy below includes the terminating null, so the buffer needs one byte more than the
        // length returned here and by the length messages.
        if (!d.Valid(wParam) || !text)
            return -1;
        // The caller's buffer is sized from the text's length, as on Windows.
        memcpy(reinterpret_cast<char*>(lParam), d.items[wParam].text.c_str(),
               d.items[wParam].text.size() + 1);
        return static_cast<LRESULT>(d.items[wParam].text.size());
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN:
        return d.Valid(wParam) ? static_cast<LRESULT>(d.items[wParam].text.size()) : -1;
    case CB_SETITEMDATA:
    case LB_SETITEMDATA:
        if (!d.Valid(wParam))
            return -1;
        d.items[wParam].data = lParam;
        return TRUE;
    case CB_GETITEMDATA:
    case LB_GETITEMDATA:
        // An item whose data is -1 gives the same answer as a bad index.
        return d.Valid(wParam) ? d.items[wParam].data : -1;
    case CB_FINDSTRING:
    case LB_FINDSTRING:
        return d.Search(wParam, text, false);
    case CB_FINDSTRINGEXACT:
    case LB_FINDSTRINGEXACT:
        return d.Search(wParam, text, true);
    case CB_SELECTSTRING: {
        const int found = d.Search(wParam, text, false);
        // When nothing matches, the old selection stays.
        if (found >= 0) {
            d.current = found;
            ShowSelection(w, d);
        }
        return found;
    }
    }
    return 0;
}

} // namespace

LRESULT CALLBACK ComboBoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    ListData& d = DataOf<ListData>(*w);
    switch (message) {
    case WM_CREATE:
        // A drop-down list allows no free typing and gets no inner edit; d.edit stays null, and
        // the messages below branch on that.
        if (ComboType(*w) != CBS_DROPDOWNLIST) {
            RECT client;
            GetClientRect(handle, &client);
            // Windows gives the inner edit the id 1001.
            d.edit = CreateWindowExA(0, "Edit", w->text.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                                     client.right - 6 - 17, 15, handle, reinterpret_cast<HMENU>(1001),
                                     w->instance, nullptr);
        }
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETTEXT:
        // With an inner edit any text is accepted. Without one the text must equal a whole item,
        // ignoring case, and then selects it; otherwise CB_ERR is returned and nothing changes.
        if (d.edit)
            return SendMessageA(d.edit, WM_SETTEXT, wParam, lParam);
        {
            const int found = d.Search(static_cast<WPARAM>(-1), reinterpret_cast<const char*>(lParam), true);
            if (found < 0)
                return CB_ERR;
            d.current = found;
            ShowSelection(*w, d);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // Typed text lives in the inner edit, so it must be asked. Without one, the window's own
        // text already follows the selection.
        if (d.edit)
            return SendMessageA(d.edit, message, wParam, lParam);
        return DefWindowProcA(handle, message, wParam, lParam);
    case WM_COMMAND:
        // The inner edit's changes are the combo box's own.
        if (d.edit && reinterpret_cast<HWND>(lParam) == d.edit && HIWORD(wParam) == EN_CHANGE)
            NotifyParent(*w, CBN_EDITCHANGE);
        else if (d.edit && reinterpret_cast<HWND>(lParam) == d.edit && HIWORD(wParam) == EN_UPDATE)
            NotifyParent(*w, CBN_EDITUPDATE);
        return 0;
    case CB_SHOWDROPDOWN:
        // Only a real change of state is announced, so showing an open list again sends no second
        // CBN_DROPDOWN.
        if ((wParam != 0) != d.dropped) {
            d.dropped = wParam != 0;
            NotifyParent(*w, d.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return d.dropped ? TRUE : FALSE;
    case CB_LIMITTEXT:
        if (d.edit)
            SendMessageA(d.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    }
    // Some messages handled in the switch above also lie in this range, so the switch has to come
    // first. Those that ListMessage does not know return 0.
    if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT)
        return ListMessage(*w, d, message, wParam, lParam);
    return DefWindowProcA(handle, message, wParam, lParam);
}

LRESULT CALLBACK ListBoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    ListData& d = DataOf<ListData>(*w);
    if (message == WM_GETDLGCODE)
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (message >= LB_ADDSTRING && message <= LB_FINDSTRINGEXACT)
        return ListMessage(*w, d, message, wParam, lParam);
    return DefWindowProcA(handle, message, wParam, lParam);
}

bool PickListItem(HWND handle, int index) {
    WindowPtr w = Find(handle);
    // Refuses what a user could not click: a hidden or disabled window, or one of another class.
    if (!w || !IsWindowVisible(handle) || !IsWindowEnabled(handle) ||
        (w->className != "ComboBox" && w->className != "ListBox"))
        return false;
    ListData& d = DataOf<ListData>(*w);
    if (!d.Valid(static_cast<WPARAM>(index)))
        return false;
    // Must be worked out before the index is overwritten. Picking the item already selected still
    // opens and closes a combo box, but sends no selection change.
    const bool changed = d.current != index;
    if (!IsCombo(*w)) {
        d.current = index;
        // A list box reports selection changes only if it was created with LBS_NOTIFY.
        if (changed && (w->style & LBS_NOTIFY))
            NotifyParent(*w, LBN_SELCHANGE);
        return true;
    }
    // A person drops the list down, clicks the item, and the list closes.
    SendMessageA(handle, CB_SHOWDROPDOWN, TRUE, 0);
    // The new selection is in place before CBN_SELENDOK and the closing notice, so handlers of
    // either can read it.
    d.current = index;
    ShowSelection(*w, d);
    NotifyParent(*w, CBN_SELENDOK);
    SendMessageA(handle, CB_SHOWDROPDOWN, FALSE, 0);
    // A handler of the earlier notices may have destroyed the combo box.
    if (changed && IsWindow(handle))
        NotifyParent(*w, CBN_SELCHANGE);
    return true;
}

} // namespace fw::ui
