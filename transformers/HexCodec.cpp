/*
 * Converts text to hex digits and hex digits back to bytes or text, keeping no state between
 * calls. Text ends at its first zero byte in both directions, while ParseHexBytes passes zero
 * bytes through. DecodeHexString is ParseHexBytes plus that cut.
 */
#include "transformers/HexCodec.h"

#include <boost/algorithm/string/erase.hpp>
#include <cstring>

namespace {

// Lower-case digits give -1 too, so the caller must upper-case first, as ParseHexBytes does.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string EncodeHexString(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    const size_t length = strnlen(text.c_str(), text.size());
    std::string hex;
    hex.reserve(2 * length + 2);
    // Bytes are taken unsigned: 0xE9 is "E9", not a sign-extended "FFFFFFE9".
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    // The terminating zero byte: "A" becomes "4100".
    hex += "00";
    return hex;
}

bool ParseHexBytes(const char* text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::string digits;
    for (const char* c = text ? text : ""; *c; ++c) {
        // Spaces go before digits are paired, so digits join across them: "0x1 0x2" ends up as
        // "12", the single byte 0x12.
        if (*c == ' ')
            continue;
        digits += (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
    }
    // One left-to-right pass each; what a removal brings together is not searched again.
    boost::algorithm::erase_all(digits, "0x");
    boost::algorithm::erase_all(digits, "0X");
    if (digits.empty() || digits.size() % 2 != 0)
        return false;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigitValue(digits[i]);
        const int low = HexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0) {
            // Drops the bytes decoded so far, so a failure leaves no partial result.
            bytes.clear();
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

std::string DecodeHexString(const char* hex) {
    std::vector<uint8_t> bytes;
    if (!ParseHexBytes(hex, bytes))
        return std::string();
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, strnlen(text.c_str(), text.size()));
}
