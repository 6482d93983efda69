// Loopback helpers for the sockets tests.
#pragma once

#include <fw/last_error.h>
#include <winsock2.h>

#include <gtest/gtest.h>
#include <set>
#include <string>

#include "support/PortNumbers.h"

namespace fwtest {

// Starts the sockets library for the whole test program.
class SocketsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

inline sockaddr_in LoopbackAddress(u_short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

inline u_short LocalPort(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof(address);
    if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A listening socket on an ephemeral loopback port.
inline SOCKET ListenOnLoopback(u_short* port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = LoopbackAddress(0);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(s, 5) != 0)
        return INVALID_SOCKET;
    *port = LocalPort(s);
    return s;
}

inline SOCKET ConnectToLoopback(u_short port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = LoopbackAddress(port);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return INVALID_SOCKET;
    return s;
}

// A TCP port number the test may listen on, free when asked; never the same number twice in one
// process, so a data port and a control port picked one after the other cannot coincide.
inline u_short FreePort() {
    static std::set<u_short> given;
    for (;;) {
        const u_short port = NextCandidatePort();
        if (given.count(port))
            continue;
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = LoopbackAddress(port);
        const bool free =
            s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        closesocket(s);
        if (free) {
            given.insert(port);
            return port;
        }
    }
}

// Whether the last failure was a port in use: a socket's own code, or a stream's open that says so.
inline bool LastErrorIsPortTaken() {
    return GetLastError() == WSAEADDRINUSE ||
           fw_LastErrorText().find("address already in use") != std::string::npos;
}

// Reads until `size` bytes arrived or the peer stops sending.
inline std::string ReadFromSocket(SOCKET s, size_t size) {
    std::string data;
    char buffer[65536];
    while (data.size() < size) {
        int n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

} // namespace fwtest
