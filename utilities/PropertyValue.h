#pragma once

#include "utilities/IPropertyCustomValue.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Which field of a PropertyValue holds the value.
enum class PropertyValueType : int32_t {
    None = -1,
    Bool = 0,
    Int = 1,
    UInt = 2,
    ULong = 3,
    Float = 4,
    Double = 5,
    String = 6,
    Color = 7,
    Custom = 8,
};

// The tagged value the property grid exchanges with its rows, editors and the mapper. Only the field
// that type names is meaningful; copies share a Custom value's object by reference counting.
struct PropertyValue {
    PropertyValueType type = PropertyValueType::None;
    bool boolValue = false;
    int32_t intValue = 0;
    uint32_t uintValue = 0;
    uint32_t ulongValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    std::string stringValue;
    COLORREF colorValue = 0;
    IPropertyCustomValue* customValue = nullptr;

    PropertyValue() = default;
    // A String value of the text.
    explicit PropertyValue(const char* text);
    PropertyValue(const PropertyValue& other);
    PropertyValue(PropertyValue&& other) noexcept;
    PropertyValue& operator=(const PropertyValue& other);
    PropertyValue& operator=(PropertyValue&& other) noexcept;
    ~PropertyValue();

    static PropertyValue OfBool(bool value);
    static PropertyValue OfInt(int32_t value);
    static PropertyValue OfColor(COLORREF value);
    // Takes a reference of its own to the object.
    static PropertyValue OfCustom(IPropertyCustomValue* value);

    // Replaces the custom object: the new one gets a reference before the old one is released.
    void SetCustom(IPropertyCustomValue* value);
};

std::string PropertyValueToText(const PropertyValue& value);
// Reads the text into the field of the value's current type; the type never changes.
void PropertyValueFromText(const char* text, PropertyValue& value);
// Equal only with the same known type; two None values are never equal.
bool operator==(const PropertyValue& a, const PropertyValue& b);
inline bool operator!=(const PropertyValue& a, const PropertyValue& b) {
    return !(a == b);
}
