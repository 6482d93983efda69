// Names of serial ports and what each one opens.
#pragma once

#include "serial/virtual_port.h"

#include <memory>
#include <optional>
#include <string>

namespace fw::serial {

struct PortEntry {
    std::string devicePath;          // a device node, or
    std::shared_ptr<VirtualEnd> end; // an in-process port
};

// "COM3" for "\\.\COM3": the name without the device namespace that CreateFileA's names may carry.
const char* PortNameOf(const char* name);
// The entry for "COM3" or "\\.\COM3" (letter case aside); none when the name is not in the table.
std::optional<PortEntry> ResolvePort(const char* name);

} // namespace fw::serial
