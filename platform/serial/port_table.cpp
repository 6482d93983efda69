/*
 * Keeps the process's table of serial port names, each leading to a device path or to one end of
 * an in-process port. The fw_ functions fill, empty and list it, and ResolvePort looks a name up
 * for opening. Names pass through KeyOf first, so adding, finding and removing agree on spelling.
 * One mutex guards the entries, and lookups hand out copies. Mapping a device or creating a fake
 * port replaces an entry of the same name, while a virtual pair refuses names already taken.
 */
#include "serial/port_table.h"

#include "kernel/handle_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace fw::serial {

namespace {

constexpr std::size_t kMaxNameLength = 64;

struct Table {
    std::mutex mutex;
    std::map<std::string, PortEntry> entries;
};

Table& Ports() {
    return Immortal<Table>();
}

// Names compare without regard to letter case, as on Windows. Empty when the name is unusable.
std::string KeyOf(const char* name) {
    if (!name)
        return {};
    std::string key;
    for (const char* c = name; *c; ++c) {
        auto ch = static_cast<unsigned char>(*c);
        // An overlong name is refused, not cut, so two long names cannot end up as one key. "com3"
        // becomes "COM3"; "com 3" is unusable.
        if (std::isspace(ch) || ch == '\\' || ch == '/' || key.size() >= kMaxNameLength)
            return {};
        key.push_back(static_cast<char>(std::toupper(ch)));
    }
    return key;
}

bool Insert(const std::string& key, PortEntry entry) {
    std::lock_guard<std::mutex> guard(Ports().mutex);
    Ports().entries[key] = std::move(entry);
    return true;
}

// COM2 before COM10: the trailing number compares as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        // Walks back over the trailing digits: "COM10" splits into "COM" and "10".
        std::size_t digits = s.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1])))
            --digits;
        return std::pair<std::string, std::string>(s.substr(0, digits), s.substr(digits));
    };
    auto [prefixA, numberA] = split(a);
    auto [prefixB, numberB] = split(b);
    if (prefixA != prefixB)
        return prefixA < prefixB;
    // Leading zeros go, so "007" compares as "7"; a number of zeros alone becomes empty and sorts
    // first.
    auto trim = [](const std::string& n) { return n.substr(std::min(n.find_first_not_of('0'), n.size())); };
    std::string na = trim(numberA), nb = trim(numberB);
    // Without leading zeros the longer number is the larger. Nothing is converted to an integer,
    // so long digit runs cannot overflow.
    if (na.size() != nb.size())
        return na.size() < nb.size();
    // "COM1" and "COM01" tie as numbers; comparing the whole names still gives them a fixed order.
    return na != nb ? na < nb : a < b;
}

} // namespace

const char* PortNameOf(const char* name) {
    // Drops the device prefix, so "\\.\COM12" is looked up as "COM12". The name must not be null.
    return std::strncmp(name, "\\\\.\\", 4) == 0 ? name + 4 : name;
}

std::optional<PortEntry> ResolvePort(const char* name) {
    if (!name)
        return std::nullopt;
    std::string key = KeyOf(PortNameOf(name));
    if (key.empty())
        return std::nullopt;
    std::lock_guard<std::mutex> guard(Ports().mutex);
    auto found = Ports().entries.find(key);
    if (found == Ports().entries.end())
        return std::nullopt;
    return found->second;
}

} // namespace fw::serial

using namespace fw::serial;

BOOL fw_MapPort(const char* name, const char* devicePath) {
    std::string key = KeyOf(name);
    if (key.empty() || !devicePath || !*devicePath)
        return FALSE;
    return Insert(key, PortEntry{devicePath, nullptr}) ? TRUE : FALSE;
}

BOOL fw_CreateVirtualPair(const char* a, const char* b) {
    std::string keyA = KeyOf(a), keyB = KeyOf(b);
    if (keyA.empty() || keyB.empty() || keyA == keyB)
        return FALSE;
    auto [endA, endB] = MakeVirtualPair();
    // Both names are checked and added under one lock, so either the whole pair appears or nothing
    // does. Insert would lock the same mutex again.
    std::lock_guard<std::mutex> guard(Ports().mutex);
    auto& entries = Ports().entries;
    if (entries.count(keyA) || entries.count(keyB))
        return FALSE;
    entries[keyA] = PortEntry{{}, endA};
    entries[keyB] = PortEntry{{}, endB};
    return TRUE;
}

void fw_RemovePort(const char* name) {
    std::string key = KeyOf(name);
    std::lock_guard<std::mutex> guard(Ports().mutex);
    // An unusable name gives an empty key, which is not in the table, so nothing is removed.
    Ports().entries.erase(key);
}

std::vector<std::string> fw_ListPorts() {
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> guard(Ports().mutex);
        for (const auto& entry : Ports().entries)
            names.push_back(entry.first);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

std::shared_ptr<fw::FakePort> fw_CreateFakePort(const char* name) {
    std::string key = KeyOf(name);
    if (key.empty())
        return nullptr;
    auto end = MakeFakeEnd();
    // The table and the returned control share the same end: what the test feeds is what an opener
    // of this name reads.
    Insert(key, PortEntry{{}, end});
    return MakeFakePortControl(end);
}
