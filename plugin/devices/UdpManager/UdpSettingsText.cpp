#include "plugin/devices/UdpManager/UdpSettingsText.h"

#include "plugin/PluginHost.h"
#include "common/SettingsString.h"

namespace {

constexpr size_t kMinimumFields = 4;

} // namespace

std::string FormatRemoteHostEntry(const std::string& host, int port) {
    return FormatText("%s : %d", host.c_str(), port);
}

bool ReadUdpSettings(const std::string& text, int& localPort, int& serialPortNumber, CommPortSettings& serial,
                     const std::function<void(const std::string& host, int port)>& onHost) {
    const std::vector<std::string> fields = SplitSettings(text);
    if (fields.size() < kMinimumFields)
        return false;
    localPort = ParseSettingsInt(fields[0]);
    serialPortNumber = ParseSettingsInt(fields[1]);
    if (!serial.FromString(fields[2].c_str()))
        return false;
    // An empty host list is accepted, and onHost is then not called.
    if (fields[3].empty())
        return true;
    for (const std::string& entry : SplitSettings(fields[3], ",")) {
        std::string host;
        int port = 0;
        if (!ReadRemoteHostEntry(entry, host, port))
            return false;
        onHost(host, port);
    }
    return true;
}
