#pragma once

#include "utilities/CPropertyItem.h"
#include "utilities/IPropertyListCtrl.h"

#include <afxcmn.h>

#include <memory>
#include <vector>

namespace LumicUtilities {

// The property grid: a report list of two columns, names and values, that paints every row itself
// (the value cell through the row's editor) and edits a value in place when its cell is clicked.
// Made over a dialog's list control (SubclassDlgItem, then Init); the last Release deletes it.
class CPropertyListCtrl : public CListCtrl, public IPropertyListCtrl {
public:
    CPropertyListCtrl() = default;
    ~CPropertyListCtrl() override;

    void Init();

    void SetListener(IPropertyListCtrlListener* listener) override { this->listener = listener; }
    IPropertyListCtrlItem* AddItem(const char* name) override;
    void Refresh() override;
    IPropertyListCtrlItem* FindItem(const char* name) override;
    const PropertyValue& GetValue(const char* name) override;
    void SetProperty(const char* name, PropertyValue value) override;
    void RemoveAll() override;
    void SetNameColumnPercent(int percent) override;

    // Ends the current in-place edit: the row takes its text (unless Escape is held down) and the
    // listener hears of it.
    void EndEdit();

    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* tool) const override;

    IPropertyListCtrlListener* listener = nullptr;
    int nameColumnPercent = 30;
    CFont normalFont;
    CFont boldFont;
    int editIndex = -1;
    std::vector<std::shared_ptr<CPropertyItem>> items;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void MeasureItem(LPMEASUREITEMSTRUCT measure);
    afx_msg void OnToolTipTextA(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnToolTipTextW(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void SetColumnWidths();
    // The cell under a point in client coordinates: its row, column and rectangle.
    bool HitCell(POINT point, int& row, int& column, RECT* cell) const;
    void OnCellClick(POINT point);
    CPropertyItem* Row(const char* name) const;
    // The help text of the row that a tool id names (empty for none).
    std::string TipText(UINT_PTR toolId) const;
};

} // namespace LumicUtilities
