#pragma once

#include <string>

namespace host {

// The text with every byte outside printable ASCII written as \xNN, so that an error echoing a line
// of a binary file stays one readable line on the terminal.
std::string PrintableText(const std::string& text);

} // namespace host
