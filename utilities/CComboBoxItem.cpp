/*
 * Turns a picked drop-down entry into the text of the edited row and ends the edit, and paints
 * entries through the row's editor. Both look up choices by list index, so the entries must stand
 * in the same order as the item's choices.
 */
#include "utilities/CComboBoxItem.h"

#include "utilities/CItemGeneric.h"
#include "utilities/CPropertyItem.h"
#include "utilities/CPropertyListCtrl.h"
#include "utilities/GridPainting.h"

namespace LumicUtilities {

BEGIN_MESSAGE_MAP(CComboBoxItem, CComboBox)
ON_CONTROL_REFLECT(CBN_SELENDOK, OnSelEndOk)
END_MESSAGE_MAP()

void CComboBoxItem::OnSelEndOk() {
    const int selected = GetCurSel();
    // No selection is reported as -1, which must be ruled out before the cast to size_t.
    if (selected < 0 || !item || static_cast<size_t>(selected) >= item->choices.size())
        return;
    const std::string text = PropertyValueToText(item->choices[static_cast<size_t>(selected)]);
    SelectString(0, text.c_str());
    SetWindowText(text.c_str());
    if (list)
        list->EndEdit();
}

void CComboBoxItem::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (!draw)
        return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    FillSolid(draw->hDC, draw->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(draw->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(draw->hDC, TRANSPARENT);
    const int index = static_cast<int>(draw->itemID);
    // An item number of -1, sent when there is no entry to draw, leaves just the background
    // painted.
    if (index >= 0 && editor && item && static_cast<size_t>(index) < item->choices.size())
        editor->DrawChoice(dc, &draw->rcItem, item->choices[static_cast<size_t>(index)]);
}

} // namespace LumicUtilities
