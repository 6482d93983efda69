#pragma once

#include <string>
#include <vector>

namespace host {

// One entry of a host configuration, with the line it came from.
struct ConfigEntry {
    enum Kind { Port, Pair, Device } kind;
    int line;
    std::string first;  // port name, first pair member, or device type
    std::string second; // device path, second pair member, or settings
};

struct Config {
    std::vector<ConfigEntry> entries;
};

// Reads a configuration text; false with `error` naming the line that could not be read, its text
// echoed printable and cut short.
bool ParseConfig(const std::string& text, Config* config, std::string* error);

// Reads a whole configuration file; false with `error` saying so.
bool ReadConfigFile(const char* path, std::string* text, std::string* error);

// Puts a port or pair entry into the platform's port table (a device entry does nothing);
// false with `error` saying why.
bool ApplyPortEntry(const ConfigEntry& entry, std::string* error);

} // namespace host
