// The class library's list control (report view), with owner drawing handed to DrawItem.
#pragma once

#include "afxwin.h"

#include <commctrl.h>

// The reflected WM_MEASUREITEM of an owner-drawn control.
#define ON_WM_MEASUREITEM_REFLECT()                                                                          \
    FW_MSG_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0,                                                  \
                 self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));                           \
                 return TRUE;)

// A list control that hides the raw LVM_ messages. Most methods pack their arguments into one
// SendMessage and cast its answer, so they need an existing window and report failure the way the
// control does: FALSE, or -1 where an index is expected. Owner drawing runs the other way,
// arriving through OnChildNotify.
class FW_API CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_LISTVIEWA, nullptr, style, rect, parent, id);
    }
    // Called for each row of an owner-drawn list.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    // Draw requests go straight to the virtual DrawItem, so a subclass needs no map entry for
    // them. Measure requests need ON_WM_MEASUREITEM_REFLECT in the map; without it the answer is
    // FALSE, meaning not handled here. The base class gets every other message.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_DRAWITEM) {
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            if (result)
                *result = TRUE;
            return TRUE;
        }
        if (message == WM_MEASUREITEM) {
            // The offset gives 0xBC00 + 0x2C = 0xBC2C, which keeps an entry about this control's
            // own rows apart from a plain WM_MEASUREITEM that it may receive as a parent.
            const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0);
            if (!entry)
                return FALSE;
            const LRESULT value = entry->pfn(this, wParam, lParam);
            if (result)
                *result = value;
            return TRUE;
        }
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    }

    int InsertColumn(int index, LPCSTR heading, int format = 0, int width = -1, int subItem = -1) {
        LVCOLUMNA column{};
        // A negative width, the default, leaves the width flag out, so the control ignores cx and
        // picks its own width.
        column.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0);
        column.fmt = format;
        column.cx = width;
        column.pszText = const_cast<LPSTR>(heading);
        column.iSubItem = subItem;
        return static_cast<int>(
            SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
    }
    int GetColumnWidth(int column) const {
        return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
    }
    BOOL SetColumnWidth(int column, int width) {
        // MAKELPARAM keeps the low 16 bits of the width.
        return static_cast<BOOL>(
            SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
    }
    int GetColumnCount() const {
        // The columns are counted by the header, a child window of the list; a list without one
        // answers 0.
        HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
        return header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    }
    DWORD SetExtendedStyle(DWORD style) {
        // The zero wParam means no mask, so the whole set of extended styles is replaced. To add
        // one, combine it with GetExtendedStyle() first.
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
    }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // Sets the text of column 0; SetItemText fills the others. Use the returned index for that,
    // since a sorting list may place the row elsewhere than asked.
    int InsertItem(int index, LPCSTR text) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<LPSTR>(text);
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    BOOL DeleteItem(int index) {
        return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    int GetItemText(int index, int subItem, LPSTR buffer, int size) const {
        LVITEMA item{};
        item.iSubItem = subItem;
        item.pszText = buffer;
        item.cchTextMax = size;
        // The row travels in wParam, so item carries just the column and the buffer. Longer text
        // is cut to fit size, which counts the closing zero.
        return static_cast<int>(
            SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItemText(int index, int subItem, LPCSTR text) {
        LVITEMA item{};
        item.iSubItem = subItem;
        item.pszText = const_cast<LPSTR>(text);
        return static_cast<BOOL>(
            SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItemState(int index, UINT state, UINT mask) {
        LVITEMA item{};
        item.state = state;
        // Bits outside mask keep their value: state 0 with mask LVIS_SELECTED deselects the row
        // and leaves its focus alone. Index -1 applies the change to all rows.
        item.stateMask = mask;
        return static_cast<BOOL>(
            SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    UINT GetItemState(int index, UINT mask) const {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
    }
    BOOL GetItemRect(int index, LPRECT rect, UINT code) const {
        // The message reads which part of the row is wanted (an LVIR_ code) from left, then
        // overwrites the rectangle with the answer.
        if (rect)
            rect->left = static_cast<LONG>(code);
        return static_cast<BOOL>(
            SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    BOOL EnsureVisible(int index, BOOL partialOk) {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
    }
    BOOL Scroll(CSize size) {
        // Amounts are in pixels and may be negative; report view moves vertically by whole rows.
        return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
    }
};
