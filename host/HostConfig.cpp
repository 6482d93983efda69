#include "host/HostConfig.h"

#include "host/EchoedText.h"

#include <fstream>
#include <fw/ports.h>
#include <sstream>

namespace host {

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool IsPortName(const std::string& name) {
    return name.size() > 3 && name.compare(0, 3, "COM") == 0 &&
           name.find_first_not_of("0123456789", 3) == std::string::npos && name.size() <= 8;
}

// "KEYWORD NAME = VALUE": the name and the value, trimmed.
bool SplitAssignment(const std::string& rest, std::string* name, std::string* value) {
    const size_t equals = rest.find('=');
    if (equals == std::string::npos)
        return false;
    *name = Trim(rest.substr(0, equals));
    *value = Trim(rest.substr(equals + 1));
    return !name->empty();
}

// A "#" at the start of a line or after a blank starts a comment; one inside a word (a file
// name in a device's settings) does not.
std::string StripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

} // namespace

bool ParseConfig(const std::string& text, Config* config, std::string* error) {
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        const std::string trimmed = Trim(StripComment(raw));
        auto failShowing = [&](const std::string& why, const std::string& shown) {
            *error = "line " + std::to_string(number) + ": " + why + ": " + EchoedText(shown);
            return false;
        };
        auto fail = [&](const std::string& why) { return failShowing(why, trimmed); };
        // Every consumer of a line reads it as a C string, which would end at the NUL.
        if (raw.find('\0') != std::string::npos)
            return failShowing("a NUL byte", Trim(raw));
        if (trimmed.empty())
            continue;
        const size_t space = trimmed.find_first_of(" \t");
        const std::string keyword = trimmed.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : Trim(trimmed.substr(space));
        ConfigEntry entry{ConfigEntry::Device, number, "", ""};
        if (keyword == "device") {
            if (!SplitAssignment(rest, &entry.first, &entry.second))
                return fail("expected \"device TYPE = SETTINGS\"");
            entry.kind = ConfigEntry::Device;
        } else {
            const std::string& uncommented = rest;
            if (keyword == "port") {
                if (!SplitAssignment(uncommented, &entry.first, &entry.second) || entry.second.empty())
                    return fail("expected \"port COMn = PATH\"");
                if (!IsPortName(entry.first))
                    return fail("a port name is COM and a number");
                entry.kind = ConfigEntry::Port;
            } else if (keyword == "pair") {
                std::istringstream names(uncommented);
                std::string extra;
                if (!(names >> entry.first >> entry.second) || (names >> extra))
                    return fail("expected \"pair COMa COMb\"");
                if (!IsPortName(entry.first) || !IsPortName(entry.second) || entry.first == entry.second)
                    return fail("a pair joins two different COM ports");
                entry.kind = ConfigEntry::Pair;
            } else {
                return fail("unknown entry \"" + EchoedText(keyword) + "\"");
            }
        }
        config->entries.push_back(entry);
    }
    return true;
}

bool ReadConfigFile(const char* path, std::string* text, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

bool ApplyPortEntry(const ConfigEntry& entry, std::string* error) {
    if (entry.kind == ConfigEntry::Port && !fw_MapPort(entry.first.c_str(), entry.second.c_str())) {
        *error = "cannot map " + entry.first + " to " + entry.second;
        return false;
    }
    if (entry.kind == ConfigEntry::Pair && !fw_CreateVirtualPair(entry.first.c_str(), entry.second.c_str())) {
        *error = "cannot pair " + entry.first + " with " + entry.second + " (a name already in use?)";
        return false;
    }
    return true;
}

} // namespace host
