#pragma once

#include "common/CRefPtr.h"
#include "utilities/IPropertyListCtrl.h"

#include <string>
#include <vector>

// One binding of a grid row to a client's variable; the value's type says how the variable is read.
struct MapperEntry {
    std::string name;
    PropertyValue value;
    void* variable = nullptr;
};

namespace LumicUtilities {

// Binds named rows of a grid to a client's variables and moves values between them.
class CPropertyListCtrlMapper {
public:
    // Binds the variable to the row of that name (made when the grid has none) and gives the row the
    // variable's value. A name bound again keeps one binding, to the later variable.
    IPropertyListCtrlItem* Bind(const char* name, bool* variable);
    IPropertyListCtrlItem* Bind(const char* name, std::string* variable);

    // Stores the value into the variable by the value's type; false (nothing written) for None.
    virtual bool ValueToVariable(void* variable, const PropertyValue& value);
    // Reads the variable into the value's field of its own type; false (nothing changed) for None.
    virtual bool VariableToValue(const void* variable, PropertyValue& value);

    MapperEntry* FindEntry(const char* name);

    std::vector<MapperEntry> entries;
    CRefPtr<IPropertyListCtrl> list;

private:
    IPropertyListCtrlItem* BindValue(const char* name, PropertyValue value, void* variable);
};

} // namespace LumicUtilities
