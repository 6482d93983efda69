/*
 * Splits a remote host entry into host and port, writing the outputs only once the whole check has
 * passed.
 */
#include "common/RemoteHostEntry.h"

#include "common/SettingsString.h"

#include <cctype>

namespace {

bool IsBlank(char c) {
    // The cast matters because isspace is undefined for negative char values.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void SkipBlanks(const std::string& text, size_t& i) {
    while (i < text.size() && IsBlank(text[i]))
        ++i;
}

} // namespace

bool ReadRemoteHostEntry(const std::string& entry, std::string& host, int& port, size_t maxHostLength) {
    size_t i = 0;
    SkipBlanks(entry, i);
    const size_t hostStart = i;
    while (i < entry.size() && !IsBlank(entry[i]))
        ++i;
    if (i == hostStart || i - hostStart > maxHostLength)
        return false;
    const std::string readHost = entry.substr(hostStart, i - hostStart);
    SkipBlanks(entry, i);
    if (i >= entry.size() || entry[i] != ':')
        return false;
    ++i;
    SkipBlanks(entry, i);
    size_t digits = i;
    if (digits < entry.size() && (entry[digits] == '+' || entry[digits] == '-'))
        ++digits;
    if (digits >= entry.size() || !std::isdigit(static_cast<unsigned char>(entry[digits])))
        return false;
    host = readHost;
    port = ParseSettingsInt(entry.substr(i));
    return true;
}
