#include "host/HostConfig.h"

#include "host/EchoedText.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <fw/ports.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace host {

namespace {

std::string Trim(const std::string& text) {
    // The carriage return is in the set so that files with CRLF line ends parse like others;
    // std::getline has already removed the line feed.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

constexpr size_t kMaxPortDigits = 5;

// Why a name is no port name; empty when it is one.
std::string PortNameProblem(const std::string& name) {
    if (name.size() <= 3 || name.compare(0, 3, "COM") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos)
        return "a port name is COM and a number";
    if (name.size() - 3 > kMaxPortDigits)
        return EchoedText(name) + ": the number is out of range (COM0 to COM99999)";
    return {};
}

// "KEYWORD NAME = VALUE": the name and the value, trimmed.
bool SplitAssignment(const std::string& rest, std::string* name, std::string* value) {
    // The first equals sign splits, so the value may hold more of them: "A = B=C" gives the name
    // "A" and the value "B=C".
    const size_t equals = rest.find('=');
    if (equals == std::string::npos)
        return false;
    *name = Trim(rest.substr(0, equals));
    *value = Trim(rest.substr(equals + 1));
    // An empty value is accepted here because a device may have no settings; the port branch tests
    // for it itself.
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
    std::map<std::string, int> namedOn; // a port name and the line that named it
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
                if (const std::string problem = PortNameProblem(entry.first); !problem.empty())
                    return fail(problem);
                entry.kind = ConfigEntry::Port;
            } else if (keyword == "pair") {
                std::istringstream names(uncommented);
                std::string extra;
                if (!(names >> entry.first >> entry.second) || (names >> extra))
                    return fail("expected \"pair COMa COMb\"");
                for (const std::string& name : {entry.first, entry.second})
                    if (const std::string problem = PortNameProblem(name); !problem.empty())
                        return fail(problem);
                if (entry.first == entry.second)
                    return fail("a pair joins two different COM ports");
                entry.kind = ConfigEntry::Pair;
            } else {
                return fail("unknown entry \"" + EchoedText(keyword) + "\"");
            }
            // A later line naming the port again would quietly win over the earlier one.
            std::vector<std::string> names = {entry.first};
            if (entry.kind == ConfigEntry::Pair)
                names.push_back(entry.second);
            for (const std::string& name : names) {
                const auto earlier = namedOn.find(name);
                if (earlier != namedOn.end())
                    return fail(name + " is already named on line " + std::to_string(earlier->second));
                namedOn[name] = number;
            }
        }
        config->entries.push_back(entry);
    }
    return true;
}

bool ReadConfigFile(const char* path, std::string* text, std::string* error) {
    // A directory opens as a stream that reads nothing, which would pass for an empty file.
    struct stat info {};
    if (::stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = EchoedText(path) + " is a directory";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        const int why = errno;
        *error = "cannot read " + EchoedText(path) + (why ? std::string(": ") + std::strerror(why) : "");
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

// Each test names its own kind, so a device entry passes both and returns true.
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
