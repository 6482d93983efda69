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

} // namespace fwtest
