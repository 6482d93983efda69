// Opens the properties dialog with a sink and drives its grid as a person would.
#pragma once

#include "utilities/CPropertyListCtrl.h"
#include "utilities/GenericPropertiesDialog.h"

#include <fw/ui_driver.h>

#include <functional>
#include <string>
#include <vector>

namespace gridtest {

using LumicUtilities::CPropertyListCtrl;
using LumicUtilities::CPropertyListCtrlMapper;
using LumicUtilities::IPropertyListCtrl;
using ListRef = CRefPtr<IPropertyListCtrl>;

// A sink whose three calls run the test's functions and are recorded in order.
struct Sink : GenericPropertiesDialog::IGenericPropertiesCallbackSink {
    // Each of these may stay empty. The call is recorded all the same, and before the function
    // runs.
    std::function<void(ListRef, CPropertyListCtrlMapper&)> init, ok, cancel;
    // Grows over the sink's whole life, so a test that opens several dialogs with one sink has to
    // clear it in between.
    std::vector<std::string> calls;
    void OnInitProperties(ListRef list, CPropertyListCtrlMapper& mapper) override {
        calls.push_back("init");
        if (init)
            init(list, mapper);
    }
    void OnPropertiesOk(ListRef list, CPropertyListCtrlMapper& mapper) override {
        calls.push_back("ok");
        if (ok)
            ok(list, mapper);
    }
    void OnPropertiesCancel(ListRef list, CPropertyListCtrlMapper& mapper) override {
        calls.push_back("cancel");
        if (cancel)
            cancel(list, mapper);
    }
};

// FromHandlePermanent does not make temporary wrappers, so the result is the dialog's own grid
// object, or null if the window has none or belongs to another class.
inline CPropertyListCtrl* GridOf(HWND grid) {
    return dynamic_cast<CPropertyListCtrl*>(CWnd::FromHandlePermanent(grid));
}

inline void Paint(HWND grid) {
    RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

inline RECT RowRect(HWND grid, int row) {
    // The message reads left as the code for the wanted part. Zero is LVIR_BOUNDS, the whole row,
    // so the rectangle has to start out cleared.
    RECT r{};
    SendMessageA(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return r;
}
inline int ColumnWidth(HWND grid, int column) {
    return static_cast<int>(SendMessageA(grid, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}
// Inside the value text, left of any button.
inline POINT ValuePoint(HWND grid, int row) {
    const RECT r = RowRect(grid, row);
    // With a row starting at 0 and a name column of 90, this is x = 105.
    return POINT{r.left + ColumnWidth(grid, 0) + 15, (r.top + r.bottom) / 2};
}
inline POINT ButtonPoint(HWND grid, int row) {
    const RECT r = RowRect(grid, row);
    // Ten pixels inside the right edge of the value column: for columns of 90 and 210, x = 290.
    return POINT{r.left + ColumnWidth(grid, 0) + ColumnWidth(grid, 1) - 10, (r.top + r.bottom) / 2};
}
inline POINT NamePoint(HWND grid, int row) {
    const RECT r = RowRect(grid, row);
    return POINT{r.left + 10, (r.top + r.bottom) / 2};
}

// Null when no edit is open, which tests use to see that an edit has ended.
inline HWND EditBox(HWND grid) {
    return FindWindowExA(grid, nullptr, "Edit", nullptr);
}
inline HWND ChoiceBox(HWND grid) {
    return FindWindowExA(grid, nullptr, "ComboBox", nullptr);
}
inline std::vector<std::string> Items(HWND combo) {
    std::vector<std::string> items;
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        // CB_GETLBTEXT is given no buffer size, so entries have to be shorter than 256 characters.
        char text[256] = "";
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// Runs the dialog; act drives it while it is open (the grid already painted). A dialog that act
// leaves open is cancelled.
inline void RunDialog(fw::ui::Driver& driver, Sink& sink,
                      const std::function<void(HWND dialog, HWND grid)>& act) {
    // Queued before DoModal, which blocks until the dialog ends. The captured references stay
    // valid because this function outlives the modal loop.
    driver.AnswerNextDialog([&](fw::ui::Driver& d, HWND dialog) {
        HWND grid = fw::ui::Driver::Item(dialog, GenericPropertiesDialog::IDC_PROPERTY_LIST);
        Paint(grid);
        if (act)
            act(dialog, grid);
        // A dialog already ended by act is hidden but still a window until the modal loop returns,
        // so visibility is what tells the two apart.
        if (IsWindowVisible(dialog))
            d.Click(dialog, IDCANCEL);
    });
    // Has to stand before the dialog is constructed and run, since it switches the module state
    // for the rest of this scope.
    AFX_MANAGE_STATE(AfxGetStaticModuleState()); // the plug-in's templates
    GenericPropertiesDialog dialog(&sink, nullptr);
    dialog.DoModal();
}

} // namespace gridtest
