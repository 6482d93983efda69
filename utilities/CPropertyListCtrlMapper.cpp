/*
 * Ties named grid rows to variables that belong to the client, and copies values in both
 * directions. Binding reads the variable, records its address in entries and puts the value into
 * the row. The two conversion methods work on untyped pointers and trust the type held in the
 * PropertyValue to choose the cast, so that type must match the real variable. The addresses are
 * stored as they are, so a bound variable must outlive any use of its entry.
 */
#include "utilities/CPropertyListCtrlMapper.h"

#include <cstdint>
#include <cstring>

namespace LumicUtilities {

namespace {

// A client's variable bound to a Custom row: a counted reference to its object.
using CustomVariable = IPropertyCustomValue*;

} // namespace

// The pointer leads into the entries vector, so binding a new name may move the entry and leave
// the pointer stale.
MapperEntry* CPropertyListCtrlMapper::FindEntry(const char* name) {
    if (!name)
        return nullptr;
    for (MapperEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

IPropertyListCtrlItem* CPropertyListCtrlMapper::Bind(const char* name, bool* variable) {
    return BindValue(name, PropertyValue::OfBool(variable ? *variable : false), variable);
}

IPropertyListCtrlItem* CPropertyListCtrlMapper::Bind(const char* name, std::string* variable) {
    return BindValue(name, PropertyValue(variable ? variable->c_str() : ""), variable);
}

// Returns null, with nothing recorded, if the name, the variable or the grid is missing.
IPropertyListCtrlItem* CPropertyListCtrlMapper::BindValue(const char* name, PropertyValue value,
                                                          void* variable) {
    if (!name || !variable || !list)
        return nullptr;
    MapperEntry* entry = FindEntry(name);
    const bool again = entry != nullptr;
    if (!entry) {
        entries.push_back(MapperEntry{name, value, variable});
        entry = &entries.back();
    } else {
        entry->value = value;
        entry->variable = variable;
        // A rebound name goes through the grid's SetProperty, which ends an open edit and
        // refreshes the shown text. It has no effect if the grid has lost the row.
        list->SetProperty(name, entry->value);
    }
    IPropertyListCtrlItem* row = list->FindItem(name);
    // Reached for a first binding, where the grid may already have a row of that name, and for a
    // rebound name whose row was removed. In the remaining case SetProperty has already set the
    // value.
    if (!row || !again) {
        if (!row)
            row = list->AddItem(name);
        row->SetValue(entry->value);
    }
    return row;
}

bool CPropertyListCtrlMapper::ValueToVariable(void* variable, const PropertyValue& value) {
    if (!variable)
        return false;
    switch (value.type) {
    case PropertyValueType::Bool:
        *static_cast<bool*>(variable) = value.boolValue;
        return true;
    case PropertyValueType::Int:
        *static_cast<int32_t*>(variable) = value.intValue;
        return true;
    case PropertyValueType::UInt:
        *static_cast<uint32_t*>(variable) = value.uintValue;
        return true;
    // Stored as 32 bits, the size of unsigned long on Windows, so the bound variable must be that
    // wide.
    case PropertyValueType::ULong:
        *static_cast<uint32_t*>(variable) = value.ulongValue;
        return true;
    case PropertyValueType::Float:
        *static_cast<float*>(variable) = value.floatValue;
        return true;
    case PropertyValueType::Double:
        *static_cast<double*>(variable) = value.doubleValue;
        return true;
    case PropertyValueType::String:
        *static_cast<std::string*>(variable) = value.stringValue;
        return true;
    case PropertyValueType::Color:
        *static_cast<COLORREF*>(variable) = value.colorValue;
        return true;
    case PropertyValueType::Custom: {
        // A reference to the client's own pointer, so the assignment below replaces it. That
        // pointer must be null or a counted object beforehand, as anything else would be released
        // as one. A null new value leaves the variable null after releasing the old object.
        CustomVariable& held = *static_cast<CustomVariable*>(variable);
        // The new object is taken before the old one goes, so the same object stays alive.
        if (value.customValue)
            value.customValue->AddRef();
        if (held)
            held->Release();
        held = value.customValue;
        return true;
    }
    default:
        return false;
    }
}

bool CPropertyListCtrlMapper::VariableToValue(const void* variable, PropertyValue& value) {
    if (!variable)
        return false;
    // The type is an input here: the caller sets it beforehand, and it decides how many bytes are
    // read and as what. A value of type Int, for example, reads an int32_t and leaves the other
    // fields alone.
    switch (value.type) {
    case PropertyValueType::Bool:
        value.boolValue = *static_cast<const bool*>(variable);
        return true;
    case PropertyValueType::Int:
        value.intValue = *static_cast<const int32_t*>(variable);
        return true;
    case PropertyValueType::UInt:
        value.uintValue = *static_cast<const uint32_t*>(variable);
        return true;
    case PropertyValueType::ULong:
        value.ulongValue = *static_cast<const uint32_t*>(variable);
        return true;
    case PropertyValueType::Float:
        value.floatValue = *static_cast<const float*>(variable);
        return true;
    case PropertyValueType::Double:
        value.doubleValue = *static_cast<const double*>(variable);
        return true;
    case PropertyValueType::String:
        value.stringValue = *static_cast<const std::string*>(variable);
        return true;
    case PropertyValueType::Color:
        value.colorValue = *static_cast<const COLORREF*>(variable);
        return true;
    case PropertyValueType::Custom:
        value.SetCustom(*static_cast<const CustomVariable*>(variable));
        return true;
    default:
        return false;
    }
}

} // namespace LumicUtilities
