/*
 * Checks how CommPortSettings turns into text and back. ToString writes a record tagged "v001",
 * and FromString reads that form as well as older untagged ones, storing values as it goes, so a
 * rejected text can still have changed the record. Settings that the text does not carry, such as
 * the port name and queue sizes, keep the value they had in the record being read into.
 */
#include "utilities/CommPortSettings.h"

#include <gtest/gtest.h>

namespace {

struct Timeouts {
    DWORD interval, multiplier, constant, writeMultiplier, writeConstant;
};

// The members of Timeouts stand in the order in which the text lists the five timeouts, so a test
// can copy the numbers straight from the string.
void ExpectTimeouts(const CommPortSettings& s, Timeouts t) {
    EXPECT_EQ(s.Timeouts.ReadIntervalTimeout, t.interval);
    EXPECT_EQ(s.Timeouts.ReadTotalTimeoutMultiplier, t.multiplier);
    EXPECT_EQ(s.Timeouts.ReadTotalTimeoutConstant, t.constant);
    EXPECT_EQ(s.Timeouts.WriteTotalTimeoutMultiplier, t.writeMultiplier);
    EXPECT_EQ(s.Timeouts.WriteTotalTimeoutConstant, t.writeConstant);
}

} // namespace

TEST(CommPortSettings, DefaultsAndTheirText) {
    CommPortSettings s;
    EXPECT_FALSE(s.Monitor);
    EXPECT_EQ(s.PortName, "COM1");
    EXPECT_EQ(s.InQueue, 4096);
    EXPECT_EQ(s.OutQueue, 4096);
    EXPECT_EQ(s.FlowControl, 0);
    EXPECT_EQ(s.ErrorChar, 0);
    // After the tag come the baud rate, the data bits, two numbers for stop bits and parity, DTR,
    // RTS and the five timeouts, which makes eleven numbers.
    EXPECT_EQ(s.ToString(), "v001,115200,8,0,0,1,1,10,0,0,0,0");
}

TEST(CommPortSettings, ReadsTheTaggedForm) {
    CommPortSettings s;
    ASSERT_TRUE(s.FromString("v001,9600,7,2,2,1,0,50,1,2,3,4"));
    EXPECT_EQ(s.BaudRate, 9600);
    EXPECT_EQ(s.DataBits, 7);
    EXPECT_EQ(s.StopBits, 2);
    EXPECT_EQ(s.Parity, 2);
    EXPECT_TRUE(s.DtrOnOpen);
    EXPECT_FALSE(s.RtsOnOpen);
    ExpectTimeouts(s, {50, 1, 2, 3, 4});
    EXPECT_EQ(s.ToString(), "v001,9600,7,2,2,1,0,50,1,2,3,4");
    // Only 1 counts as on.
    ASSERT_TRUE(s.FromString("v001,9600,7,2,2,2,1,50,1,2,3,4"));
    EXPECT_FALSE(s.DtrOnOpen);
    EXPECT_TRUE(s.RtsOnOpen);
}

TEST(CommPortSettings, ShortTaggedTextFailsButKeepsWhatWasRead) {
    CommPortSettings s;
    s.DtrOnOpen = false;
    // The two numbers present are stored before the missing third makes the call return false.
    // DtrOnOpen and the timeouts are not reached and keep their earlier values.
    EXPECT_FALSE(s.FromString("v001,9600,7"));
    EXPECT_EQ(s.BaudRate, 9600);
    EXPECT_EQ(s.DataBits, 7);
    EXPECT_FALSE(s.DtrOnOpen);
    ExpectTimeouts(s, {10, 0, 0, 0, 0});
    // Only ten of the eleven numbers are here. In the next text the eleventh is "x", which counts
    // as missing too.
    EXPECT_FALSE(s.FromString("v001,1,2,3,4,1,1,5,6,7,8"));
    EXPECT_FALSE(s.FromString("v001,1,2,3,4,1,1,5,6,7,8,x"));
}

TEST(CommPortSettings, ReadsTheOlderForms) {
    // The untagged form needs five numbers, and a sixth may give the read interval. If the sixth
    // is -1 or absent, the interval becomes 10. A space before "v001" hides the tag, so that text
    // is read as the older form and fails at its first number.
    struct Case {
        const char* text;
        bool accepted;
        DWORD interval;
        int baud;
        int dataBits;
    } cases[] = {
        {"9600,1,8,0,0,-1", true, 10, 9600, 8},
        {"9600,1,8,0,0,25", true, 25, 9600, 8},
        {"9600,1,8,0,0", true, 10, 9600, 8},
        {"9600,1,8", false, 10, 9600, 8},
        {" v001,9600,7,2,2,1,0,50,1,2,3,4", false, 10, 115200, 8},
        {"x9600,1,8,0,0", false, 10, 115200, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CommPortSettings s;
        // The value 77 is neither the default nor in any case, so finding 10 afterwards proves
        // that the interval is set even when the text is rejected.
        s.Timeouts.ReadIntervalTimeout = 77;
        s.Timeouts.ReadTotalTimeoutConstant = 5;
        s.DtrOnOpen = false;
        EXPECT_EQ(s.FromString(c.text), c.accepted);
        EXPECT_EQ(s.Timeouts.ReadIntervalTimeout, c.interval);
        EXPECT_EQ(s.BaudRate, c.baud);
        EXPECT_EQ(s.DataBits, c.dataBits);
        // The older forms never touch these.
        EXPECT_EQ(s.Timeouts.ReadTotalTimeoutConstant, 5u);
        EXPECT_FALSE(s.DtrOnOpen);
    }
}

TEST(CommPortSettings, LargestTimeoutTravelsAsMinusOne) {
    CommPortSettings s;
    // Timeouts are written as signed 32-bit numbers, so 4294967295 becomes -1 and must turn back
    // into the same value when read.
    s.Timeouts.ReadIntervalTimeout = 4294967295u;
    std::string text = s.ToString();
    EXPECT_EQ(text, "v001,115200,8,0,0,1,1,-1,0,0,0,0");
    CommPortSettings back;
    ASSERT_TRUE(back.FromString(text.c_str()));
    EXPECT_EQ(back.Timeouts.ReadIntervalTimeout, 4294967295u);
    // The widest record still fits the text buffer.
    CommPortSettings wide;
    // This spells the smallest int, because 2147483648 alone does not fit an int. Its text has 11
    // characters, the most an int can take, so the record grows to 4 + 4 * 12 + 4 + 5 * 12 = 116
    // characters.
    wide.BaudRate = wide.DataBits = wide.StopBits = wide.Parity = -2147483647 - 1;
    wide.Timeouts = {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u};
    CommPortSettings read;
    ASSERT_TRUE(read.FromString(wide.ToString().c_str()));
    EXPECT_EQ(read.BaudRate, wide.BaudRate);
    EXPECT_EQ(read.Timeouts.WriteTotalTimeoutConstant, 0x80000000u);
    // Out-of-range numbers saturate instead of overflowing.
    ASSERT_TRUE(read.FromString("v001,99999999999,8,0,0,1,1,10,0,0,0,0"));
    EXPECT_EQ(read.BaudRate, 2147483647);
}

TEST(CommPortSettings, FieldsOutsideTheTextSurviveOnlyInTheReadingRecord) {
    CommPortSettings s;
    s.Monitor = true;
    s.ErrorChar = '?';
    s.InQueue = 100;
    s.OutQueue = 200;
    s.FlowControl = 3;
    s.PortName = "COM7";
    CommPortSettings fresh;
    ASSERT_TRUE(fresh.FromString(s.ToString().c_str()));
    EXPECT_FALSE(fresh.Monitor);
    EXPECT_EQ(fresh.FlowControl, 0);
    EXPECT_EQ(fresh.PortName, "COM1");
    // The copy takes over all fields, including those outside the text, and the FromString that
    // follows must leave these alone.
    CommPortSettings copy;
    copy = s;
    ASSERT_TRUE(copy.FromString("v001,9600,8,0,0,1,1,10,0,0,0,0"));
    EXPECT_TRUE(copy.Monitor);
    EXPECT_EQ(copy.ErrorChar, '?');
    EXPECT_EQ(copy.InQueue, 100);
    EXPECT_EQ(copy.OutQueue, 200);
    EXPECT_EQ(copy.FlowControl, 3);
    EXPECT_EQ(copy.PortName, "COM7");
    // Assigning a record to itself must not lose its string.
    copy = copy;
    EXPECT_EQ(copy.PortName, "COM7");
}
