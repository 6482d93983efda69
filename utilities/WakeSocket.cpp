#include "utilities/WakeSocket.h"

#include <cstring>

namespace LumicUtilities {

bool WakeSocket::Open() {
    if (m_socket.load() != INVALID_SOCKET)
        return true;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(m_address);
    u_long nonBlocking = 1;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&m_address), &length) != 0 ||
        ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return false;
    }
    m_socket.store(s);
    return true;
}

void WakeSocket::Close() {
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
        closesocket(s);
}

void WakeSocket::Wake() {
    SOCKET s = m_socket.load();
    if (s != INVALID_SOCKET)
        sendto(s, "w", 1, 0, reinterpret_cast<const sockaddr*>(&m_address), sizeof(m_address));
}

void WakeSocket::Drain() {
    SOCKET s = m_socket.load();
    char drain[16];
    if (s != INVALID_SOCKET)
        while (recv(s, drain, sizeof(drain), 0) > 0) {
        }
}

} // namespace LumicUtilities
