#pragma once

#include <afxwin.h>

namespace LumicUtilities {

class CItemGeneric;
class CPropertyItem;
class CPropertyListCtrl;

// The drop-down list of a grid row with choices: picking an entry ends the edit with that choice.
class CComboBoxItem : public CComboBox {
public:
    // Paints one entry when the list is owner-drawn.
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);

    CItemGeneric* editor = nullptr;
    CPropertyItem* item = nullptr;
    CPropertyListCtrl* list = nullptr;

protected:
    afx_msg void OnSelEndOk();
    DECLARE_MESSAGE_MAP()
};

} // namespace LumicUtilities
