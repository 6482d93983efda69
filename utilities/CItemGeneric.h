#pragma once

#include "utilities/PropertyValue.h"

#include <afxwin.h>

namespace LumicUtilities {

class CPropertyItem;

// The editor of a grid row: draws the value cell and acts on the cell's button. Also the Text editor.
class CItemGeneric {
public:
    virtual ~CItemGeneric() {}
    // Once, right after the row set item.
    virtual void Init() {}
    virtual void DrawValue(CDC* dc);
    // Only when hasButton is true.
    virtual void DrawButton(CDC* dc);
    virtual void OnButton() {}
    virtual void DrawChoice(CDC* dc, const RECT* rect, const PropertyValue& choice);

    int buttonWidth = 30;
    bool hasButton = false;
    bool textEditable = true;
    RECT textRect{};   // list client coordinates, set at each paint of the row
    RECT buttonRect{}; // set at each paint when hasButton
    CPropertyItem* item = nullptr;
};

} // namespace LumicUtilities
