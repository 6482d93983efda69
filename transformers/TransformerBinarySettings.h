#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The settings of the binary transformer: three byte sequences typed as hex text, kept as typed, and
// the bytes parsed from them when the settings are applied.
struct TransformerBinarySettings {
    bool Enabled = false;
    bool WaitForNewLine = false;
    std::string NewLineSeparator_Hex = "0x0A";
    std::string Binary_Replace_From_Hex;
    std::string Binary_Replace_To_Hex;
    std::vector<uint8_t> SeparatorBytes;
    std::vector<uint8_t> ReplaceFromBytes;
    std::vector<uint8_t> ReplaceToBytes;
};
