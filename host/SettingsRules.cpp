#include "host/SettingsRules.h"

#include "host/EchoedText.h"

#include "common/RemoteHostEntry.h"
#include "common/SettingsString.h"
#include "utilities/CommPortSettings.h"

#include <arpa/inet.h>

namespace host {

namespace {

// One type's text as docs/settings.md describes it.
struct Shape {
    const char* type;
    const char* section; // the anchor of the type's section
    const char* line;    // the fields' names, as the docs write the text
    size_t minimum;      // fields needed
    bool exact;          // no more than `minimum` either
    std::vector<size_t> ports;
    std::vector<size_t> records;
    int hostList = -1;
    bool endpoints = false;
    int address = -1; // a local IPv4 address, dotted
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"TcpServer",
         "tcpserver",
         "DATAPORT;COM;RECORD;FOLLOW;ADDRESS;READONLY;WRITEONLY;CONTROLPORT",
         3,
         false,
         {1},
         {2},
         -1,
         false,
         4},
        {"TcpClient",
         "tcpclient",
         "HOST;DATAPORT;COM;RECORD;FOLLOW;TIMEOUT;SCRIPT;READONLY;WRITEONLY;CONTROLPORT",
         4,
         false,
         {2},
         {3}},
        {"Serial Redirector",
         "serial-redirector",
         "COM1;RECORD1;COM2;RECORD2;MIRROR",
         4,
         false,
         {0, 2},
         {1, 3}},
        {"UDP Manager", "udp-manager", "LOCALPORT;COM;RECORD;HOSTS", 4, false, {1}, {2}, 3},
        {"Simple UDP Manager", "simple-udp-manager", "LOCALPORT;COM;RECORD;HOSTS", 4, false, {1}, {2}, 3},
        {"Bridge", "bridge", "ENDPOINT1;ENDPOINT2", 2, true, {}, {}, -1, true},
        {"Spy", "spy", "STREAM;INDEX", 2, false, {}, {}},
    };
    return shapes;
}

const Shape* ShapeOf(const std::string& type) {
    for (const Shape& shape : Shapes())
        if (type == shape.type)
            return &shape;
    return nullptr;
}

std::string Pointer(const Shape& shape) {
    return std::string("see docs/settings.md#") + shape.section;
}

// "field 3, RECORD": the field's place and the name the docs give it.
std::string FieldName(const Shape& shape, size_t index) {
    const std::vector<std::string> names = SplitSettings(shape.line);
    return "field " + std::to_string(index + 1) + ", " + (index < names.size() ? names[index] : "");
}

std::string Quoted(const std::string& text) {
    return "\"" + EchoedText(text) + "\"";
}

std::string CountProblem(const Shape& shape, size_t count) {
    if (count >= shape.minimum && (!shape.exact || count == shape.minimum))
        return {};
    const std::vector<std::string> names = SplitSettings(shape.line);
    std::string needed;
    for (size_t i = 0; i < shape.minimum; ++i)
        needed += (i ? ";" : "") + names[i];
    return std::string("it needs ") + (shape.exact ? "exactly " : "at least ") +
           std::to_string(shape.minimum) + " fields, " + needed + ", and has " + std::to_string(count);
}

std::string RecordProblem(const Shape& shape, const std::vector<std::string>& fields) {
    for (size_t index : shape.records) {
        CommPortSettings record;
        if (!record.FromString(fields[index].c_str()))
            return FieldName(shape, index) + " " + Quoted(fields[index]) +
                   ", is not a serial record: the tag v001 and eleven numbers, joined by \",\"";
    }
    return {};
}

std::string HostListProblem(const Shape& shape, const std::vector<std::string>& fields) {
    if (shape.hostList < 0 || fields[static_cast<size_t>(shape.hostList)].empty())
        return {};
    const std::string& list = fields[static_cast<size_t>(shape.hostList)];
    const std::vector<std::string> entries = SplitSettings(list, ",");
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string host;
        int port = 0;
        if (ReadRemoteHostEntry(entries[i], host, port))
            continue;
        const std::string where =
            FieldName(shape, static_cast<size_t>(shape.hostList)) + ": entry " + std::to_string(i + 1);
        if (entries[i].find_first_not_of(" \t") == std::string::npos)
            return where + " is empty";
        const size_t colon = entries[i].find(':');
        const bool blankBefore = colon != std::string::npos && colon > 0 &&
                                 (entries[i][colon - 1] == ' ' || entries[i][colon - 1] == '\t');
        if (blankBefore)
            return where + ", " + Quoted(entries[i]) + ", has no port number after its \":\"";
        return where + ", " + Quoted(entries[i]) +
               ", is not HOST : PORT (a blank is needed before the colon)";
    }
    return {};
}

// A tagged endpoint record has exactly four fields; an untagged one is always read.
std::string EndpointProblem(const Shape& shape, const std::vector<std::string>& fields) {
    if (!shape.endpoints)
        return {};
    for (size_t index = 0; index < fields.size(); ++index) {
        const std::vector<std::string> parts = SplitSettings(fields[index], ",");
        if (parts[0].compare(0, 7, "bridge_") == 0 && parts.size() != 4)
            return FieldName(shape, index) + ", is a bridge_001 record of " + std::to_string(parts.size()) +
                   " fields; it needs 4: bridge_001,STREAM,READONLY,TRANSFORMERS";
    }
    return {};
}

} // namespace

std::string WhyRefused(const std::string& type, const std::string& settings) {
    const Shape* shape = ShapeOf(type);
    if (!shape)
        return {};
    const std::vector<std::string> fields = SplitSettings(settings);
    std::string problem = CountProblem(*shape, fields.size());
    if (problem.empty())
        problem = RecordProblem(*shape, fields);
    if (problem.empty())
        problem = HostListProblem(*shape, fields);
    if (problem.empty())
        problem = EndpointProblem(*shape, fields);
    return problem.empty() ? Pointer(*shape) : problem + "; " + Pointer(*shape);
}

std::string UnusableField(const std::string& type, const std::string& settings) {
    const Shape* shape = ShapeOf(type);
    if (!shape || shape->address < 0)
        return {};
    const std::vector<std::string> fields = SplitSettings(settings);
    const size_t index = static_cast<size_t>(shape->address);
    if (fields.size() <= index || fields[index].empty())
        return {};
    in_addr address{};
    if (inet_aton(fields[index].c_str(), &address) != 0)
        return {};
    return FieldName(*shape, index) + ", " + Quoted(fields[index]) +
           ", is not a dotted IPv4 address: it takes one of this machine's addresses, such as 127.0.0.1, "
           "not a name; " +
           Pointer(*shape);
}

std::vector<int> PortsNamed(const std::string& type, const std::string& settings) {
    std::vector<int> ports;
    const Shape* shape = ShapeOf(type);
    if (!shape)
        return ports;
    const std::vector<std::string> fields = SplitSettings(settings);
    for (size_t index : shape->ports)
        if (index < fields.size() && ParseSettingsInt(fields[index]) > 0)
            ports.push_back(ParseSettingsInt(fields[index]));
    return ports;
}

} // namespace host
