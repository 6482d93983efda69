#pragma once

namespace LumicUtilities {
class IPropertyListCtrlItem;
}

// Told of every in-place edit of the grid that ended and was taken into its row's value.
class IPropertyListCtrlListener {
public:
    virtual void OnItemChanged(LumicUtilities::IPropertyListCtrlItem* row) = 0;

protected:
    ~IPropertyListCtrlListener() = default;
};
