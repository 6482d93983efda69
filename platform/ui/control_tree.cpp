// The tree-view control, as far as the folder browser needs it: one selected item (its text is the
// selected folder) that can be collapsed, told to ask for its children again, and expanded.
#include "ui/window.h"
#include "win/treeview.h"

namespace fw::ui {

namespace {

struct TreeData : ControlData {
    int collapses = 0;
    int expansions = 0;
    int childQueries = 0;
    void Describe(std::string& line) const override {
        line += " collapsed=" + std::to_string(collapses) + " expanded=" + std::to_string(expansions) +
                " childrenAsked=" + std::to_string(childQueries);
    }
};

constexpr ULONG_PTR kSelectedItem = 1;

bool IsSelected(WPARAM item, const Window& w) {
    return item == kSelectedItem && !w.text.empty();
}

LRESULT CALLBACK TreeProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    switch (message) {
    case TVM_GETNEXTITEM:
        return (wParam == TVGN_CARET || wParam == TVGN_ROOT) && !w->text.empty() ? kSelectedItem : 0;
    case TVM_EXPAND: {
        if (!IsSelected(reinterpret_cast<ULONG_PTR>(reinterpret_cast<void*>(lParam)), *w))
            return FALSE;
        TreeData& data = DataOf<TreeData>(*w);
        if ((wParam & TVE_TOGGLE) == TVE_COLLAPSE)
            ++data.collapses;
        else if ((wParam & TVE_TOGGLE) == TVE_EXPAND)
            ++data.expansions;
        return TRUE;
    }
    case TVM_SETITEMA: {
        const auto* item = reinterpret_cast<const TVITEMA*>(lParam);
        if (!item || !(item->mask & TVIF_HANDLE) || !IsSelected(reinterpret_cast<ULONG_PTR>(item->hItem), *w))
            return FALSE;
        if ((item->mask & TVIF_CHILDREN) && item->cChildren == I_CHILDRENCALLBACK)
            ++DataOf<TreeData>(*w).childQueries;
        return TRUE;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    return ControlDefault(handle, message, wParam, lParam);
}

} // namespace

void EnsureTreeViewClass() {
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = TreeProc;
        c.lpszClassName = WC_TREEVIEWA;
        RegisterClassA(&c); // fails harmlessly when the class exists already
        return true;
    }();
    (void)registered;
}

} // namespace fw::ui
