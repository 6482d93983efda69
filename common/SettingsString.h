#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Cuts a settings text at every one of the separator characters; empty fields are kept.
std::vector<std::string> SplitSettings(const std::string& text, const char* separators = ";");

// Reads a number as atoi does (leading blanks, a sign, digits; anything else reads 0),
// saturating instead of overflowing.
int ParseSettingsInt(const std::string& text);

// A port number as it reaches a socket address: its low 16 bits.
uint16_t LowPortBits(int number);
