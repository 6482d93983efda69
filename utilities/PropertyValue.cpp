/*
 * Copies, moves, compares and converts to and from text a tagged value whose type field picks
 * which other field counts. Conversion and comparison switch on that tag, while copying and moving
 * carry all fields over regardless of it. The one shared resource is the custom object: a non-null
 * pointer stands for one counted reference, taken when copying or in SetCustom, handed over by a
 * move, and given up on replacement or destruction. Reading text goes through the small parsers at
 * the top, which report no errors and yield zero where they find no number.
 */
#include "utilities/PropertyValue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

const char* SkipSpace(const char* p) {
    // The cast matters: a plain char above 127 may be negative, and isspace is undefined for such
    // values.
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Sign and decimal digits in 32-bit unsigned arithmetic, so that a long text wraps instead of
// overflowing; digits tells whether any digit was read.
uint32_t ReadDecimal(const char*& p, bool& digits) {
    bool negative = false;
    const char* start = p;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint32_t n = 0;
    digits = false;
    while (*p >= '0' && *p <= '9') {
        // Unsigned arithmetic wraps modulo 2^32, so "4294967297" reads as 1.
        n = n * 10u + static_cast<uint32_t>(*p++ - '0');
        digits = true;
    }
    // A sign without digits is not a number, so the caller's pointer goes back to where it stood
    // before the sign.
    if (!digits)
        p = start;
    // "-1" gives 4294967295 here; the Int case casts that back to -1, while UInt and ULong keep
    // the large number.
    return negative ? 0u - n : n;
}

// The longest prefix that forms a decimal floating-point number, read as a double; 0 when none.
double ReadFloating(const char* text) {
    const char* p = SkipSpace(text);
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    bool mantissa = false;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p, mantissa = true;
    if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p, mantissa = true;
    }
    if (!mantissa)
        return 0;
    // The exponent is taken only if at least one digit follows, so "2e" and "2e+" both read as 2.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e)))
                ++e;
            p = e;
        }
    }
    // Only the scanned prefix is handed to strtod, which would otherwise also accept forms such as
    // hexadecimal or "inf"; "0x10" therefore reads as 0.
    return std::strtod(std::string(start, p).c_str(), nullptr);
}

float NarrowToFloat(double value) {
    // Out of range narrows to an infinity, not to undefined behaviour.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

COLORREF ReadColor(const char* text) {
    uint32_t parts[3] = {0, 0, 0};
    const char* p = text;
    // Numbers are taken in the order red, green, blue, and the first one missing ends the loop
    // with the rest left at zero. "255 128" gives 255 + 128 * 256 = 33023, and "255,128" gives 255
    // because a comma is not skipped.
    for (uint32_t& part : parts) {
        p = SkipSpace(p);
        bool digits = false;
        const uint32_t n = ReadDecimal(p, digits);
        if (!digits)
            break;
        // Just the low eight bits are kept, so 256 becomes 0 and -1 becomes 255.
        part = n & 0xFFu;
    }
    return parts[0] + parts[1] * 256u + parts[2] * 65536u;
}

std::string Format(const char* format, auto value) {
    char buffer[1024];
    // snprintf cuts off whatever exceeds the buffer, but even the largest double in fixed notation
    // needs little more than 300 characters.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

PropertyValue::PropertyValue(const char* text)
    : type(PropertyValueType::String), stringValue(text ? text : "") {}

PropertyValue::PropertyValue(const PropertyValue& other)
    : type(other.type), boolValue(other.boolValue), intValue(other.intValue), uintValue(other.uintValue),
      ulongValue(other.ulongValue), floatValue(other.floatValue), doubleValue(other.doubleValue),
      stringValue(other.stringValue), colorValue(other.colorValue), customValue(other.customValue) {
    if (customValue)
        customValue->AddRef();
}

// The reference changes hands without touching the count. The source keeps its type but is left
// with a null object, so its destructor releases nothing.
PropertyValue::PropertyValue(PropertyValue&& other) noexcept
    : type(other.type), boolValue(other.boolValue), intValue(other.intValue), uintValue(other.uintValue),
      ulongValue(other.ulongValue), floatValue(other.floatValue), doubleValue(other.doubleValue),
      stringValue(std::move(other.stringValue)), colorValue(other.colorValue),
      customValue(std::exchange(other.customValue, nullptr)) {}

PropertyValue& PropertyValue::operator=(const PropertyValue& other) {
    type = other.type;
    boolValue = other.boolValue;
    intValue = other.intValue;
    uintValue = other.uintValue;
    ulongValue = other.ulongValue;
    floatValue = other.floatValue;
    doubleValue = other.doubleValue;
    if (this != &other)
        stringValue = other.stringValue;
    colorValue = other.colorValue;
    // No early return for self-assignment is needed, because SetCustom adds the new reference
    // before dropping the old one.
    SetCustom(other.customValue);
    return *this;
}

PropertyValue& PropertyValue::operator=(PropertyValue&& other) noexcept {
    // Moving a string onto itself could lose its text, hence the early return.
    if (this == &other)
        return *this;
    type = other.type;
    boolValue = other.boolValue;
    intValue = other.intValue;
    uintValue = other.uintValue;
    ulongValue = other.ulongValue;
    floatValue = other.floatValue;
    doubleValue = other.doubleValue;
    stringValue = std::move(other.stringValue);
    colorValue = other.colorValue;
    // The inner exchange empties the source and the outer one installs its pointer here, with no
    // change to the count. The object held before is released last, when both values are already
    // in their final state.
    IPropertyCustomValue* previous = std::exchange(customValue, std::exchange(other.customValue, nullptr));
    if (previous)
        previous->Release();
    return *this;
}

PropertyValue::~PropertyValue() {
    if (customValue)
        customValue->Release();
}

PropertyValue PropertyValue::OfBool(bool value) {
    PropertyValue v;
    v.type = PropertyValueType::Bool;
    v.boolValue = value;
    return v;
}

PropertyValue PropertyValue::OfInt(int32_t value) {
    PropertyValue v;
    v.type = PropertyValueType::Int;
    v.intValue = value;
    return v;
}

PropertyValue PropertyValue::OfColor(COLORREF value) {
    PropertyValue v;
    v.type = PropertyValueType::Color;
    v.colorValue = value;
    return v;
}

PropertyValue PropertyValue::OfCustom(IPropertyCustomValue* value) {
    PropertyValue v;
    v.type = PropertyValueType::Custom;
    // The result holds its own reference, so the caller still has to give up whatever reference it
    // had.
    v.SetCustom(value);
    return v;
}

void PropertyValue::SetCustom(IPropertyCustomValue* value) {
    // Taken before the old one goes, so that assigning an object to itself keeps it alive.
    if (value)
        value->AddRef();
    IPropertyCustomValue* previous = std::exchange(customValue, value);
    if (previous)
        previous->Release();
}

std::string PropertyValueToText(const PropertyValue& value) {
    switch (value.type) {
    case PropertyValueType::Bool:
        return value.boolValue ? "yes" : "no";
    case PropertyValueType::Int:
        return Format("%d", value.intValue);
    case PropertyValueType::UInt:
        return Format("%u", value.uintValue);
    case PropertyValueType::ULong:
        return Format("%u", value.ulongValue);
    case PropertyValueType::Float:
        // Six decimals are printed, so smaller fractions are lost on the way through text:
        // 0.0000001 becomes "0.000000".
        return Format("%f", static_cast<double>(value.floatValue));
    case PropertyValueType::Double:
        return Format("%lf", value.doubleValue);
    case PropertyValueType::String:
        return value.stringValue;
    case PropertyValueType::Color: {
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, "%d %d %d", GetRValue(value.colorValue),
                      GetGValue(value.colorValue), GetBValue(value.colorValue));
        return buffer;
    }
    case PropertyValueType::Custom:
        return value.customValue ? value.customValue->ToText() : std::string();
    default:
        return std::string();
    }
}

void PropertyValueFromText(const char* text, PropertyValue& value) {
    if (!text)
        text = "";
    bool digits = false;
    const char* p = SkipSpace(text);
    switch (value.type) {
    case PropertyValueType::Bool:
        // The match is exact, without trimming or case folding: "Yes" and " yes" both give false.
        value.boolValue = std::strcmp(text, "yes") == 0;
        break;
    case PropertyValueType::Int:
        value.intValue = static_cast<int32_t>(ReadDecimal(p, digits));
        break;
    case PropertyValueType::UInt:
        value.uintValue = ReadDecimal(p, digits);
        break;
    case PropertyValueType::ULong:
        value.ulongValue = ReadDecimal(p, digits);
        break;
    case PropertyValueType::Float:
        value.floatValue = NarrowToFloat(ReadFloating(text));
        break;
    case PropertyValueType::Double:
        value.doubleValue = ReadFloating(text);
        break;
    case PropertyValueType::String:
        value.stringValue = text;
        break;
    case PropertyValueType::Color:
        value.colorValue = ReadColor(text);
        break;
    case PropertyValueType::Custom:
        // The call goes to the shared object, so copies of this value that point to it see
        // whatever it changes. With no object the text is ignored.
        if (value.customValue)
            value.customValue->FromText(text);
        break;
    default:
        break;
    }
}

bool operator==(const PropertyValue& a, const PropertyValue& b) {
    // Values are not converted for comparison: an Int 1 and a UInt 1 differ.
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case PropertyValueType::Bool:
        return a.boolValue == b.boolValue;
    case PropertyValueType::Int:
        return a.intValue == b.intValue;
    case PropertyValueType::UInt:
        return a.uintValue == b.uintValue;
    case PropertyValueType::ULong:
        return a.ulongValue == b.ulongValue;
    case PropertyValueType::Float:
        // Comparison is exact, with no tolerance, and a NaN differs even from itself; the same
        // holds for Double.
        return a.floatValue == b.floatValue;
    case PropertyValueType::Double:
        return a.doubleValue == b.doubleValue;
    case PropertyValueType::String:
        return a.stringValue == b.stringValue;
    case PropertyValueType::Color:
        return a.colorValue == b.colorValue;
    case PropertyValueType::Custom:
        // This compares identity, not content: two separate objects are unequal even if they give
        // the same text, and two null pointers are equal.
        return a.customValue == b.customValue;
    default:
        return false;
    }
}
