// UDP devices made through the plug-in's factories, on one end of a virtual pair, with loopback UDP
// peers of the test's own.
#pragma once

#include "support/PortNumbers.h"
#include "platform/sockets/SocketTestSupport.h"
#include "common/IPelkDevice.h"
#include "plugin/PluginEntry.h"
#include "plugin/PluginHost.h"
#include "support/RecordingHost.h"
#include "support/Wait.h"
#include "utilities/CCommPort.h"

#include <fw/ports.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace udptest {

// A serial record without the lines raised at open; reads end 10 ms after the last byte.
constexpr const char* kSerialRecord = "v001,115200,8,0,0,0,0,10,0,0,0,0";

using fwtest::LocalPort;
using fwtest::LoopbackAddress;

// A UDP socket on an ephemeral loopback port whose receives give up after `timeoutMs`.
inline SOCKET UdpPeer(DWORD timeoutMs = 10000) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = LoopbackAddress(0);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return INVALID_SOCKET;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
    return s;
}

// A UDP port nobody holds right now, outside the range the system hands out for port 0.
inline u_short FreeUdpPort() {
    for (;;) {
        const u_short port = fwtest::NextCandidatePort();
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address = LoopbackAddress(port);
        const bool free =
            s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        closesocket(s);
        if (free)
            return port;
    }
}

inline bool SendDatagram(SOCKET s, u_short port, const std::string& data) {
    sockaddr_in to = LoopbackAddress(port);
    return sendto(s, data.data(), static_cast<int>(data.size()), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof(to)) == static_cast<int>(data.size());
}

// One datagram, or "" when none came within the socket's time-out; `fromPort` gets its sender's port.
inline std::string ReceiveDatagram(SOCKET s, u_short* fromPort = nullptr) {
    std::vector<char> buffer(65536);
    sockaddr_in from{};
    int length = sizeof(from);
    int n = recvfrom(s, buffer.data(), static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                     &length);
    if (n <= 0)
        return std::string();
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

inline std::string Pattern(size_t size, int seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 17) & 0xff);
    return data;
}

// Records what a device reports, per direction, with each report's label.
class RecordingSpy : public IDeviceSpyInterface {
public:
    void OnSpyData(IPelkDevice*, const unsigned char* data, int length, int direction, int reserved,
                   const char* label) override {
        std::lock_guard<std::mutex> guard(mutex_);
        bytes_[direction == 1 ? 1 : 0].append(reinterpret_cast<const char*>(data),
                                              static_cast<size_t>(length));
        reports_.push_back(std::string(label) + "/" + std::to_string(direction) + "/" +
                           std::to_string(reserved) + "/" + std::to_string(length));
    }
    std::string Bytes(int direction) const {
        std::lock_guard<std::mutex> guard(mutex_);
        return bytes_[direction];
    }
    std::vector<std::string> Reports() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::string bytes_[2];
    std::vector<std::string> reports_;
};

// The device under test on COMn, the test's end of the cable on COMn+1.
class UdpDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        static std::atomic<int> next{300};
        comNumber = next.fetch_add(2);
        deviceCom = "COM" + std::to_string(comNumber);
        peerCom = "COM" + std::to_string(comNumber + 1);
        ASSERT_TRUE(fw_CreateVirtualPair(deviceCom.c_str(), peerCom.c_str()));
        CommPortSettings settings;
        settings.PortName = peerCom;
        settings.DtrOnOpen = settings.RtsOnOpen = false;
        // Reads give up after 100 ms, so a read never waits for bytes that do not come.
        settings.Timeouts = {10, 0, 100, 0, 0};
        ASSERT_TRUE(peer.Open(settings));
        localPort = FreeUdpPort();
    }
    void TearDown() override {
        if (device) {
            device->Stop();
            device->Release();
        }
        for (SOCKET s : sockets)
            closesocket(s);
        peer.Close();
        fw_RemovePort(deviceCom.c_str());
        fw_RemovePort(peerCom.c_str());
        GetPluginFactory(nullptr, 99);
        WSACleanup();
    }
    void Make(int index) {
        IPelkDeviceFactory* factory = GetPluginFactory(&host, index);
        ASSERT_NE(factory, nullptr);
        factory->CreateDevice(&device);
        ASSERT_NE(device, nullptr);
    }
    SOCKET NewPeer(DWORD timeoutMs = 10000) {
        SOCKET s = UdpPeer(timeoutMs);
        sockets.push_back(s);
        return s;
    }
    std::string Text(int local, const std::string& hosts, const std::string& record = kSerialRecord) const {
        return std::to_string(local) + ";" + std::to_string(comNumber) + ";" + record + ";" + hosts;
    }
    // Applies Text(localPort, ...) and starts the device; when another program took the local port
    // after it was picked, again on a fresh one, a few times.
    bool StartOnLocalPort(const std::string& hosts, const std::string& record = kSerialRecord) {
        for (int attempt = 1;; ++attempt) {
            if (!device->SetSettings(Text(localPort, hosts, record).c_str()))
                return false;
            if (device->Start())
                return true;
            if (attempt == fwtest::kPortTries || GetLastError() != WSAEADDRINUSE)
                return false;
            localPort = FreeUdpPort();
        }
    }
    // Reads the test's end of the cable until `size` bytes came or the deadline passed.
    std::string ReadPeer(size_t size, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        std::string data;
        std::vector<char> buffer(65536);
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (data.size() < size && std::chrono::steady_clock::now() < end) {
            DWORD read = 0;
            DWORD wanted = static_cast<DWORD>(std::min(buffer.size(), size - data.size()));
            if (!ReadFile(peer.m_hPort, buffer.data(), wanted, &read, nullptr))
                break;
            data.append(buffer.data(), read);
        }
        return data;
    }
    // Bytes waiting at the test's end of the cable.
    DWORD PeerQueued() {
        COMSTAT status{};
        DWORD errors = 0;
        return ClearCommError(peer.m_hPort, &errors, &status) ? status.cbInQue : 0;
    }
    bool WritePeer(const std::string& data) {
        return peer.Write(data.data(), static_cast<DWORD>(data.size()));
    }
    // Whether the device's end of the cable is free again.
    bool DevicePortIsFree() {
        CommPortSettings settings;
        settings.PortName = deviceCom;
        CCommPort probe;
        return probe.Open(settings);
    }
    std::string Bracketed(const char* text) const {
        return "[" + std::string(device->GetDisplayName()) + "] " + text;
    }

    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    int comNumber = 0;
    std::string deviceCom, peerCom;
    CCommPort peer;
    u_short localPort = 0;
    std::vector<SOCKET> sockets;
};

} // namespace udptest
