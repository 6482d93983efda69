/*
 * Checks the conversion between hex text and bytes in both directions, first by literal examples
 * and then by a round trip. Encoding closes its output with the pair 00 for the terminating zero,
 * and decoding stops at the first zero byte. That is why the two undo each other only for text
 * without zero bytes.
 */
#include "transformers/HexCodec.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    std::vector<uint8_t> bytes;
};

class ParseHexBytesTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseHexBytesTest, GivesTheBytesOrFailsWithNothing) {
    const ParseCase& c = GetParam();
    // Filled beforehand, so a failed parse has to empty the vector and a good one has to replace
    // its content, not append to it.
    std::vector<uint8_t> bytes = {0x11, 0x22};
    EXPECT_EQ(ParseHexBytes(c.text, bytes), c.ok);
    EXPECT_EQ(bytes, c.bytes);
}

// The digits that remain after prefixes and spaces must form whole pairs, at least one: "0A0"
// leaves three digits and fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseHexBytesTest,
    testing::Values(ParseCase{"0x0A", true, {0x0A}}, ParseCase{"0A", true, {0x0A}},
                    ParseCase{"0a", true, {0x0A}}, ParseCase{" 0x0a ", true, {0x0A}},
                    ParseCase{"0X0a", true, {0x0A}}, ParseCase{"0x0D 0x0A", true, {0x0D, 0x0A}},
                    ParseCase{"0d0a", true, {0x0D, 0x0A}}, ParseCase{"0D 0A", true, {0x0D, 0x0A}},
                    ParseCase{"AABB", true, {0xAA, 0xBB}}, ParseCase{"ff e9 00", true, {0xFF, 0xE9, 0x00}},
                    ParseCase{"", false, {}}, ParseCase{"   ", false, {}}, ParseCase{"0x", false, {}},
                    ParseCase{"A", false, {}}, ParseCase{"0G", false, {}}, ParseCase{"0A0", false, {}},
                    ParseCase{"zz", false, {}},
                    // Only spaces are removed; other white space is not hex.
                    ParseCase{"0A\t0B", false, {}},
                    // One pass: the "0X" that a removal brings together stays.
                    ParseCase{"00XX", false, {}}, ParseCase{nullptr, false, {}}));

TEST(EncodeHexString, WritesUnsignedUpperCasePairsAndTheTerminatingZero) {
    EXPECT_EQ(EncodeHexString(""), "00");
    EXPECT_EQ(EncodeHexString("\n"), "0A00");
    EXPECT_EQ(EncodeHexString("abc"), "61626300");
    // These bytes are negative where char is signed; widened with their sign they would print as
    // more than two digits.
    EXPECT_EQ(EncodeHexString("\xE9\xFF\x80"), "E9FF8000");
    // The explicit length puts a zero inside the string. Encoding ends there, so "cd" is not
    // written.
    EXPECT_EQ(EncodeHexString(std::string("ab\0cd", 5)), "616200");
}

TEST(DecodeHexString, StopsAtTheFirstZeroAndGivesEmptyOnBadHex) {
    EXPECT_EQ(DecodeHexString("zz"), "");
    EXPECT_EQ(DecodeHexString(""), "");
    EXPECT_EQ(DecodeHexString(nullptr), "");
    EXPECT_EQ(DecodeHexString("6162"), "ab");
    EXPECT_EQ(DecodeHexString("616200FF"), "ab");
    EXPECT_EQ(DecodeHexString("0x61 0x62"), "ab");
}

TEST(HexCodec, EveryByteRoundTrips) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string hex = EncodeHexString(all);
    // 255 bytes give 510 digits, and the closing 00 makes 512.
    EXPECT_EQ(hex.size(), 2 * all.size() + 2);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(DecodeHexString(hex.c_str()), all);
}

} // namespace
