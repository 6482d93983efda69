// The class library's common controls: the tab control (list, tree and spin controls join later).
#pragma once

#include "afxwin.h"

#include <commctrl.h>

// The tabs live in the control: apart from Create, each method sends it a message and hands back
// the answer, so the window must exist first.
class FW_API CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_TABCONTROLA, nullptr, style, rect, parent, id);
    }
    // Answers the new tab's index, or -1 on failure.
    LONG InsertItem(int index, TCITEMA* item) {
        return static_cast<LONG>(
            SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    LONG InsertItem(int index, LPCSTR text) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        // The cast is needed because TCITEMA also serves for reading; an insertion only reads the
        // text.
        item.pszText = const_cast<LPSTR>(text);
        return InsertItem(index, &item);
    }
    // The caller sets item->mask first to choose the fields, and for text also supplies pszText
    // and cchTextMax.
    BOOL GetItem(int index, TCITEMA* item) const {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, TCITEMA* item) {
        return static_cast<BOOL>(
            SendMessage(TCM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteItem(int index) {
        return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    // -1 when no tab is selected.
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Answers the previously selected index, or -1. The control sends no TCN_SELCHANGE for this
    // message, so the caller must switch the page shown itself.
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index)));
    }
    BOOL GetItemRect(int index, LPRECT rect) const {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
    // Changes rect in place: TRUE turns a display area into the window rectangle around it, FALSE
    // does the reverse.
    void AdjustRect(BOOL larger, LPRECT rect) {
        SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect));
    }
};

#include "afxlistctrl.h"
#include "afxspinbutton.h"
