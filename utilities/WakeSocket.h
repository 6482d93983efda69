#pragma once

#include <winsock2.h>

#include <atomic>

namespace LumicUtilities {

// A datagram socket on the loop-back address that a thread polls beside its other sockets: a datagram
// sent to it ends that thread's wait at once.
class WakeSocket {
public:
    WakeSocket() = default;
    ~WakeSocket() { Close(); }
    WakeSocket(const WakeSocket&) = delete;
    WakeSocket& operator=(const WakeSocket&) = delete;

    // True when it is open (already or now).
    bool Open();
    void Close();
    void Wake();
    // Takes every datagram waiting, so the next poll waits again.
    void Drain();
    SOCKET Socket() const { return m_socket.load(); }

private:
    std::atomic<SOCKET> m_socket{INVALID_SOCKET};
    // Written before the socket is published, read only once it is.
    sockaddr_in m_address{};
};

} // namespace LumicUtilities
