#pragma once

#include <string>

namespace host {

// Whether a port line's path names a terminal device that this process may read and write, told
// without opening it; false with `why` saying what it is instead ("no such file", "not a terminal
// device", ...).
bool IsTerminalPath(const std::string& path, std::string* why);

} // namespace host
