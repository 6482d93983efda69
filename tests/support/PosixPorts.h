// A free loopback port for tests that speak POSIX sockets (never include it beside <winsock2.h>).
#pragma once

#include "support/PortNumbers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fwtest {

// Free when asked (checked for the socket type), outside the range the system hands out for port 0.
inline int FreeLoopbackPort(int type = SOCK_STREAM) {
    for (;;) {
        const int port = NextCandidatePort();
        int fd = ::socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        ::close(fd);
        if (free)
            return port;
    }
}

// A loopback port held by a socket of this process, bound to a port the system picks (port 0), so no
// other program can take it: listening, it takes connections (and a device told to listen there
// finds it in use); not listening, it refuses every connection.
class HeldLoopbackPort {
public:
    explicit HeldLoopbackPort(bool listening, int type = SOCK_STREAM) : m_fd(::socket(AF_INET, type, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(a);
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) == 0 &&
            (!listening || ::listen(m_fd, 4) == 0))
            m_port = ntohs(a.sin_port);
    }
    ~HeldLoopbackPort() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldLoopbackPort(const HeldLoopbackPort&) = delete;
    HeldLoopbackPort& operator=(const HeldLoopbackPort&) = delete;
    // 0 when the socket could not be made.
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

// A loopback client of the port, or -1; a receive buffer size (set before connecting) when not 0.
inline int ConnectLoopback(int port, int receiveBuffer = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace fwtest
