#pragma once

#include <string>

namespace host {

// How an error echoes text of a configuration: every byte outside printable ASCII written as \xNN, so
// that a line of a binary file stays one readable line on the terminal, and cut after about 200
// characters with "...", so that a huge line does not flood it.
std::string EchoedText(const std::string& text);

} // namespace host
