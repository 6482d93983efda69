// A TcpClient made through the plug-in's factory, on one end of a virtual serial pair, connecting to
// loopback listeners of the test's own.
#pragma once

#include "platform/sockets/SocketTestSupport.h"
#include "common/IPelkDevice.h"
#include "plugin/PluginEntry.h"
#include "plugin/devices/TcpClient/CTcpClient.h"
#include "support/RecordingHost.h"
#include "support/Wait.h"

#include <fw/ports.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tcpclienttest {

using namespace std::chrono_literals;

// A serial record without the lines raised at open.
constexpr const char* kSerialRecord = "v001,115200,8,0,0,0,0,10,0,0,0,0";

struct Settings {
    std::string host = "127.0.0.1";
    int dataPort = 0;
    int comNumber = 0;
    std::string record = kSerialRecord;
    int lineFollow = 0;
    int readTimeout = 0;
    std::string script;
    int readOnly = 0;
    int writeOnly = 0;
    int controlPort = 0;
    std::string Text() const {
        return host + ";" + std::to_string(dataPort) + ";" + std::to_string(comNumber) + ";" + record + ";" +
               std::to_string(lineFollow) + ";" + std::to_string(readTimeout) + ";" + script + ";" +
               std::to_string(readOnly) + ";" + std::to_string(writeOnly) + ";" + std::to_string(controlPort);
    }
};

inline std::string Pattern(size_t size, int seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 977 + static_cast<size_t>(seed) * 17) & 0xff);
    return data;
}

// Waits until the socket has something to read (data or its end), or the deadline passes.
inline bool Readable(SOCKET s, std::chrono::milliseconds deadline) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{static_cast<long>(deadline.count() / 1000),
                 static_cast<long>((deadline.count() % 1000) * 1000)};
    return select(0, &set, nullptr, nullptr, &wait) == 1;
}

// Reads until `size` bytes arrived, the peer closed or nothing came within the deadline.
inline std::string ReadFromSocket(SOCKET s, size_t size, std::chrono::milliseconds deadline = 10s) {
    std::string data;
    char buffer[65536];
    while (data.size() < size && Readable(s, deadline)) {
        int n = recv(s, buffer, static_cast<int>(std::min(sizeof buffer, size - data.size())), 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

// True once the peer closed the connection (after any unread bytes, which are dropped).
inline bool SeesClose(SOCKET s, std::chrono::milliseconds deadline = 10s) {
    char buffer[4096];
    while (Readable(s, deadline)) {
        if (recv(s, buffer, sizeof buffer, 0) <= 0)
            return true;
    }
    return false;
}

inline bool SendAll(SOCKET s, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        int n = send(s, data.data() + done, static_cast<int>(data.size() - done), 0);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A loopback listener that hands out the connections the device makes.
class Listener {
public:
    Listener() { m_socket = fwtest::ListenOnLoopback(&m_port); }
    ~Listener() {
        for (SOCKET s : m_accepted)
            closesocket(s);
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int Port() const { return m_port; }
    // The next connection, or INVALID_SOCKET when none comes within the deadline.
    SOCKET Accept(std::chrono::milliseconds deadline = 10s) {
        if (!Readable(m_socket, deadline))
            return INVALID_SOCKET;
        SOCKET s = accept(m_socket, nullptr, nullptr);
        if (s != INVALID_SOCKET)
            m_accepted.push_back(s);
        return s;
    }
    // A connection already made (Start connects before it returns), without waiting.
    bool HasPending() { return Readable(m_socket, 0ms); }
    void Forget(SOCKET s) {
        closesocket(s);
        for (SOCKET& a : m_accepted)
            if (a == s)
                a = INVALID_SOCKET;
    }
    // Stops listening: connects are refused from now on.
    void Shut() {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    u_short m_port = 0;
    std::vector<SOCKET> m_accepted;
};

// A loopback listener whose queue of connections is full: a further connect gets no answer and waits
// its whole time-out.
class FullListener {
public:
    FullListener() {
        m_socket = fwtest::ListenOnLoopback(&m_port);
        if (m_socket == INVALID_SOCKET || listen(m_socket, 0) != 0)
            return;
        m_queued = fwtest::ConnectToLoopback(m_port);
    }
    ~FullListener() {
        if (m_queued != INVALID_SOCKET)
            closesocket(m_queued);
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    // 0 when the queue could not be filled.
    int Port() const { return m_queued == INVALID_SOCKET ? 0 : m_port; }

private:
    SOCKET m_socket = INVALID_SOCKET;
    SOCKET m_queued = INVALID_SOCKET;
    u_short m_port = 0;
};

// The sockets library for the life of a fixture, from before its listeners to after them.
struct SocketsLibrary {
    SocketsLibrary() {
        WSADATA wsa;
        started = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    }
    ~SocketsLibrary() {
        if (started)
            WSACleanup();
    }
    bool started = false;
};

class TcpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sockets.started);
        IPelkDeviceFactory* factory = GetPluginFactory(&host, 1);
        ASSERT_NE(factory, nullptr);
        factory->CreateDevice(&device);
        ASSERT_NE(device, nullptr);
        static std::atomic<int> next{60};
        settings.comNumber = next++;
        comName = "COM" + std::to_string(settings.comNumber);
        peerName = comName + "9";
        ASSERT_TRUE(fw_CreateVirtualPair(comName.c_str(), peerName.c_str()));
        peer = CreateFileA(("\\\\.\\" + peerName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(peer, INVALID_HANDLE_VALUE);
        COMMTIMEOUTS timeouts{0, 0, 100, 0, 5000};
        SetCommTimeouts(peer, &timeouts);
        settings.dataPort = data.Port();
    }
    void TearDown() override {
        if (device) {
            device->Stop();
            device->Release();
        }
        CloseHandle(peer);
        fw_RemovePort(comName.c_str());
        fw_RemovePort(peerName.c_str());
        GetPluginFactory(nullptr, 99);
    }
    bool Configure() { return device->SetSettings(settings.Text().c_str()); }
    CTcpClient& Client() { return *static_cast<CTcpClient*>(device); }
    std::string Prefix() const { return "[" + std::string(device->GetDisplayName()) + "] "; }

    bool PeerWrite(const std::string& bytes) {
        DWORD written = 0;
        return WriteFile(peer, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }
    // Reads until `size` bytes arrived or nothing more comes within the deadline.
    std::string PeerRead(size_t size, std::chrono::milliseconds deadline = 10s) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + deadline;
        std::vector<char> buffer(65536);
        while (got.size() < size && std::chrono::steady_clock::now() < end) {
            DWORD read = 0;
            const DWORD want = static_cast<DWORD>(std::min(buffer.size(), size - got.size()));
            if (!ReadFile(peer, buffer.data(), want, &read, nullptr))
                break;
            got.append(buffer.data(), read);
        }
        return got;
    }
    // The device's RTS and DTR, as the peer sees them (CTS and DSR).
    bool PeerSees(DWORD lines) {
        DWORD status = 0;
        return GetCommModemStatus(peer, &status) && (status & (MS_CTS_ON | MS_DSR_ON)) == lines;
    }

    SocketsLibrary sockets;
    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    std::string comName, peerName;
    HANDLE peer = INVALID_HANDLE_VALUE;
    Listener data;
    Settings settings;
};

} // namespace tcpclienttest
