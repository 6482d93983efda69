// A TcpServer made through the plug-in's factory, on a pseudo-terminal or one end of a virtual pair,
// with loopback clients.
#pragma once

#include "platform/sockets/SocketTestSupport.h"
#include "common/IPelkDevice.h"
#include "plugin/PluginEntry.h"
#include "plugin/PluginHost.h"
#include "plugin/devices/TcpServer/CTcpServer.h"
#include "plugin/devices/TcpServer/tClientInfo.h"
#include "plugin/tcpserver/PtyPeer.h"
#include "support/RecordingHost.h"
#include "support/Wait.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tcpservertest {

using fwtest::ReadFromSocket;

using fwtest::FreePort;

// A serial record without the lines raised at open.
constexpr const char* kSerialRecord = "v001,115200,8,0,0,0,0,10,0,0,0,0";

struct Settings {
    int dataPort = 0;
    int comNumber = 0;
    std::string record = kSerialRecord;
    int lineFollow = 0;
    std::string address = "127.0.0.1";
    int readOnly = 0;
    int writeOnly = 0;
    int controlPort = 0;
    std::string Text() const {
        return std::to_string(dataPort) + ";" + std::to_string(comNumber) + ";" + record + ";" +
               std::to_string(lineFollow) + ";" + address + ";" + std::to_string(readOnly) + ";" +
               std::to_string(writeOnly) + ";" + std::to_string(controlPort);
    }
};

// Repeatable test bytes. The i / 977 term shifts the sequence by one every 977 bytes, so it does
// not simply repeat every 256 and lost or moved blocks show up. With seed 1, bytes 0 and 256 are
// both 17, but byte 1024 is 18.
inline std::string Pattern(size_t size, int seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 977 + static_cast<size_t>(seed) * 17) & 0xff);
    return data;
}

class TcpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        IPelkDeviceFactory* factory = GetPluginFactory(&host, 0);
        ASSERT_NE(factory, nullptr);
        factory->CreateDevice(&device);
        ASSERT_NE(device, nullptr);
        static std::atomic<int> next{40};
        comNumber = next++;
        comName = "COM" + std::to_string(comNumber);
        settings.comNumber = comNumber;
        settings.dataPort = FreePort();
    }
    void TearDown() override {
        if (device) {
            device->Stop();
            device->Release();
        }
        for (SOCKET s : clients)
            closesocket(s);
        GetPluginFactory(nullptr, 99);
        WSACleanup();
    }
    CTcpServer& Server() { return *static_cast<CTcpServer*>(device); }
    bool Configure() { return device->SetSettings(settings.Text().c_str()); }
    // Starts the configured device; when another program took its data or control port after it was
    // picked, again on fresh ones, a few times.
    bool StartListening() {
        for (int attempt = 1;; ++attempt) {
            if (device->Start())
                return true;
            if (attempt == fwtest::kPortTries || GetLastError() != WSAEADDRINUSE)
                return false;
            settings.dataPort = FreePort();
            if (settings.controlPort != 0)
                settings.controlPort = FreePort();
            if (!Configure())
                return false;
        }
    }
    SOCKET Connect(u_short port) {
        SOCKET s = fwtest::ConnectToLoopback(port);
        if (s == INVALID_SOCKET)
            return s;
        clients.push_back(s);
        // A test that waits for missing bytes fails instead of hanging.
        DWORD timeout = 10000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        return s;
    }
    // Connects a data client and waits until the device lists it.
    SOCKET ConnectData() {
        int before = device->GetActiveLinkCount();
        SOCKET s = Connect(static_cast<u_short>(settings.dataPort));
        EXPECT_TRUE(fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == before + 1; }));
        return s;
    }
    void Disconnect(SOCKET s) {
        closesocket(s);
        for (SOCKET& c : clients)
            if (c == s)
                c = INVALID_SOCKET;
    }

    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    int comNumber = 0;
    std::string comName;
    Settings settings;
    std::vector<SOCKET> clients;
};

} // namespace tcpservertest
