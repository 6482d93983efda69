#include "plugin/devices/UdpManager/UdpSocket.h"

#include "common/SettingsString.h"

#include <cstring>

void CloseUdpSocket(std::atomic<SOCKET>& field) {
    const SOCKET s = field.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
        closesocket(s);
}

SOCKET BindUdpSocket(sockaddr_in& address, int port) {
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    // sockaddr_in holds port and address in network byte order, hence htons and htonl.
    address.sin_port = htons(LowPortBits(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}
