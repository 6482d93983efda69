#pragma once

#include "utilities/PropertyValue.h"

namespace LumicUtilities {

// One row of the property grid as clients see it. Rows belong to the grid.
class IPropertyListCtrlItem {
public:
    virtual ~IPropertyListCtrlItem() {}
    virtual const char* GetName() = 0;
    // An Int given to a Boolean row becomes a Bool (true only for 1). The shown text is not touched.
    virtual void SetValue(PropertyValue value) = 0;
    virtual void SetValueText(const char* text) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void SetDescription(const char* text) = 0;
    virtual void SetEditorKind(int kind) = 0;
    virtual void AddChoice(PropertyValue choice) = 0;
    virtual void SetChoicesEditable(bool editable) = 0;
    virtual void SelectChoice(int index) = 0;
    // The first choice equal to the value, or -1.
    virtual int FindChoiceIndex() = 0;
    // Shows the value's text.
    virtual void UpdateText() = 0;
};

} // namespace LumicUtilities
