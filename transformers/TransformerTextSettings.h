#pragma once

#include <string>

// The settings of the text transformer; the properties dialog's rows are bound to these fields.
struct TransformerTextSettings {
    bool Enabled = false;
    bool WaitForNewLine = false;
    bool RemoveLineSeparatorsAfterScan = false;
    bool IsNewLineSeparatorInHexFormat = false;
    std::string NewLineSeparator = "\n";
    std::string Regex_Replace_From;
    std::string Regex_Replace_To;
};
