#pragma once

#include "utilities/IPropertyListCtrlItem.h"
#include "utilities/IPropertyListCtrlListener.h"
#include "common/IRefCountedMultiThread.h"

namespace LumicUtilities {

// The property grid as clients see it: rows by name, values by name. Reference counted.
class IPropertyListCtrl : public IRefCountedMultiThread {
public:
    virtual void SetListener(IPropertyListCtrlListener* listener) = 0;
    // Appends a row; names need not be distinct. The row stays valid until RemoveAll or the grid's end.
    virtual IPropertyListCtrlItem* AddItem(const char* name) = 0;
    virtual void Refresh() = 0;
    // The first row with exactly that name, or null.
    virtual IPropertyListCtrlItem* FindItem(const char* name) = 0;
    // Ends any edit first. A name no row has answers one shared None value.
    virtual const PropertyValue& GetValue(const char* name) = 0;
    // Ends any edit first; sets and shows the first row of that name. An unknown name adds nothing.
    virtual void SetProperty(const char* name, PropertyValue value) = 0;
    virtual void RemoveAll() = 0;
    virtual void SetNameColumnPercent(int percent) = 0;
};

} // namespace LumicUtilities
