#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The hex text of a text with its terminating zero byte: two upper-case digits per byte, no separators.
std::string EncodeHexString(const std::string& text);

// The bytes a hex text denotes. Spaces and every "0x"/"0X" are ignored, and letter case does not
// matter; empty, odd-length or non-hex text gives false with bytes empty.
bool ParseHexBytes(const char* text, std::vector<uint8_t>& bytes);

// The text a hex text denotes, up to its first zero byte; the empty text when it does not parse.
std::string DecodeHexString(const char* hex);
