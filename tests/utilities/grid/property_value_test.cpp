// Property values: their text forms both ways, equality and the sharing of custom objects.
#include "CountedCustomValue.h"
#include "utilities/PropertyValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks how PropertyValue turns into text and back, compares, and counts references to custom
// objects. The type already set in a value decides how text is read into it and shown, so the
// table test starts from a value that has only its type set. The later tests build values through
// factories or by setting fields, then compare, copy, move and assign them. For custom objects, a
// counter in the object shows how many values hold it at each step.
PropertyValue OfType(PropertyValueType type) {
    PropertyValue v;
    v.type = type;
    return v;
}

struct ReadCase {
    PropertyValueType type;
    const char* typed;
    const char* shown;
};

class ReadThenShow : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadThenShow, TypedTextIsShownInItsNormalForm) {
    const ReadCase& c = GetParam();
    PropertyValue v = OfType(c.type);
    // The parser is picked from v.type, so the type must be set before this call, and unreadable
    // text must leave it unchanged.
    PropertyValueFromText(c.typed, v);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(PropertyValueToText(v), c.shown) << "typed \"" << c.typed << "\"";
}

// Numbers are read up to the first character that does not fit, giving 0 when nothing can be read.
// Integers keep their low 32 bits: 99999999999999999999 modulo 4294967296 is 1661992959. Color
// parts wrap at 256, so 300 becomes 44, and a bad or missing part leaves itself and those after it
// 0. A float beyond its range becomes inf, yet the typed word inf reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadThenShow,
    ::testing::Values(
        ReadCase{PropertyValueType::Bool, "yes", "yes"}, ReadCase{PropertyValueType::Bool, "Yes", "no"},
        ReadCase{PropertyValueType::Bool, "YES", "no"}, ReadCase{PropertyValueType::Bool, "true", "no"},
        ReadCase{PropertyValueType::Bool, "1", "no"}, ReadCase{PropertyValueType::Bool, "yes ", "no"},
        ReadCase{PropertyValueType::Int, "12abc", "12"}, ReadCase{PropertyValueType::Int, "abc", "0"},
        ReadCase{PropertyValueType::Int, "  -42", "-42"}, ReadCase{PropertyValueType::Int, "+7", "7"},
        ReadCase{PropertyValueType::Int, "-", "0"},
        ReadCase{PropertyValueType::Int, "99999999999999999999", "1661992959"},
        ReadCase{PropertyValueType::UInt, "-1", "4294967295"},
        ReadCase{PropertyValueType::UInt, " 4294967295", "4294967295"},
        ReadCase{PropertyValueType::ULong, "-1", "4294967295"}, ReadCase{PropertyValueType::ULong, "x", "0"},
        ReadCase{PropertyValueType::Float, "3.14159265", "3.141593"},
        ReadCase{PropertyValueType::Float, "1.5e1xyz", "15.000000"},
        ReadCase{PropertyValueType::Float, "0x10", "0.000000"},
        ReadCase{PropertyValueType::Float, "inf", "0.000000"},
        ReadCase{PropertyValueType::Float, "1e39", "inf"},
        ReadCase{PropertyValueType::Double, "2", "2.000000"},
        ReadCase{PropertyValueType::Double, " -.5e", "-0.500000"},
        ReadCase{PropertyValueType::String, "  a b  ", "  a b  "},
        ReadCase{PropertyValueType::Color, "255 0", "255 0 0"},
        ReadCase{PropertyValueType::Color, "300 1 2", "44 1 2"},
        ReadCase{PropertyValueType::Color, "x 1 2", "0 0 0"},
        ReadCase{PropertyValueType::Color, "-1 +2 3 4", "255 2 3"},
        ReadCase{PropertyValueType::Color, "10,20", "10 0 0"}, ReadCase{PropertyValueType::None, "12", ""},
        ReadCase{static_cast<PropertyValueType>(42), "12", ""}));

TEST(PropertyValue, ColorTextIsRedGreenBlueOfTheColorref) {
    PropertyValue v = PropertyValue::OfColor(RGB(1, 2, 3));
    EXPECT_EQ(PropertyValueToText(v), "1 2 3");
    PropertyValueFromText("10 20 30", v);
    // Red is the lowest byte: 10 + 5120 + 1966080 = 1971210, so swapped red and blue would fail
    // here.
    EXPECT_EQ(v.colorValue, static_cast<COLORREF>(10 + 20 * 256 + 30 * 65536));
}

TEST(PropertyValue, TextOfAStringMakesAStringValue) {
    PropertyValue v("abc");
    EXPECT_EQ(v.type, PropertyValueType::String);
    EXPECT_EQ(v.stringValue, "abc");
    EXPECT_EQ(v.customValue, nullptr);
    EXPECT_EQ(PropertyValue().type, PropertyValueType::None);
}

TEST(PropertyValue, EqualityNeedsTheSameKnownTypeAndValue) {
    PropertyValue nan;
    nan.type = PropertyValueType::Float;
    nan.floatValue = std::numeric_limits<float>::quiet_NaN();
    PropertyValue zero = OfType(PropertyValueType::Double), minusZero = OfType(PropertyValueType::Double);
    minusZero.doubleValue = -0.0;
    PropertyValue uint = OfType(PropertyValueType::UInt), ulong = OfType(PropertyValueType::ULong);

    EXPECT_EQ(PropertyValue::OfInt(3), PropertyValue::OfInt(3));
    EXPECT_NE(PropertyValue::OfInt(3), PropertyValue::OfInt(4));
    EXPECT_EQ(PropertyValue("Ab"), PropertyValue("Ab"));
    EXPECT_NE(PropertyValue("Ab"), PropertyValue("ab"));
    EXPECT_NE(PropertyValue(), PropertyValue());
    // NaN differs from itself, so a value holding it is unequal even to its own copy; comparing
    // raw bytes would break this.
    EXPECT_NE(nan, PropertyValue(nan));
    EXPECT_EQ(zero, minusZero);
    EXPECT_NE(uint, ulong);
    PropertyValue unknown = OfType(static_cast<PropertyValueType>(9));
    // An unknown type is unequal even to its own copy, just as None is above.
    EXPECT_NE(unknown, PropertyValue(unknown));
    // Fields other than the typed one do not count.
    PropertyValue a = PropertyValue::OfBool(true), b = PropertyValue::OfBool(true);
    b.intValue = 5;
    EXPECT_EQ(a, b);
}

TEST(PropertyValue, CustomValuesShareTheirObjectByReference) {
    CountedCustomValue object("shown"), other("other");
    {
        PropertyValue v = PropertyValue::OfCustom(&object);
        EXPECT_EQ(object.references, 1);
        EXPECT_EQ(PropertyValueToText(v), "shown");
        {
            PropertyValue copy(v);
            EXPECT_EQ(object.references, 2);
            EXPECT_EQ(copy, v);
            // A move hands over the reference: the count stays 2, and the emptied source has
            // nothing to release at the end of the scope.
            PropertyValue moved(std::move(copy));
            EXPECT_EQ(object.references, 2);
            EXPECT_EQ(copy.customValue, nullptr);
        }
        EXPECT_EQ(object.references, 1);
        EXPECT_NE(v, PropertyValue::OfCustom(&other)); // identity, not text
        EXPECT_EQ(other.references, 0);

        // The count is 1 here, so releasing the old object before taking the new reference would
        // drop it to 0.
        v = *&v; // assigned to itself: the object stays
        EXPECT_EQ(object.references, 1);
        EXPECT_EQ(PropertyValueToText(v), "shown");

        PropertyValue target = PropertyValue::OfCustom(&other);
        // Assignment gives up the object held before and adds a reference to the new one.
        target = v;
        EXPECT_EQ(other.references, 0);
        EXPECT_EQ(object.references, 2);
        target = PropertyValue::OfInt(1);
        EXPECT_EQ(object.references, 1);

        // For a custom value the text goes to the object itself, which records it.
        PropertyValueFromText("typed", v);
        EXPECT_EQ(object.typed, std::vector<std::string>{"typed"});
    }
    EXPECT_EQ(object.references, 0);
}

TEST(PropertyValue, StringAssignedToItselfStaysUnchanged) {
    PropertyValue v("keep me");
    v = *&v;
    EXPECT_EQ(v.stringValue, "keep me");
    // A move that took the string and then cleared its source would leave it empty here.
    v = std::move(*&v);
    EXPECT_EQ(v.stringValue, "keep me");
}

} // namespace
