// What the Windows Sockets functions share: the handle lookup, the error mapping and the blocking wait.
#pragma once

#include <winsock2.h>

#include "sockets/socket_object.h"

#include <chrono>
#include <memory>

namespace fw {

// Sets the thread's error and returns SOCKET_ERROR.
int FailWith(int wsaError);
// The WSA code for an errno value.
int WsaFromErrno(int error);
// The object of a live handle; null (with WSAENOTSOCK set, or WSANOTINITIALISED) otherwise.
std::shared_ptr<SocketObject> FindSocket(SOCKET s);
bool SocketsStarted();

// A deadline from a time-out in milliseconds (0: none).
class Deadline {
public:
    explicit Deadline(uint32_t timeoutMs);
    // Milliseconds left for poll(): -1 without a limit, 0 once passed.
    int Left() const;
    bool Passed() const { return Left() == 0; }

private:
    bool limited_;
    std::chrono::steady_clock::time_point end_;
};

// Waits until the socket is ready to read (or write), it is closed, or the deadline passes.
// 0 when the operation should be tried again, else the WSA code to fail with.
int WaitReady(SocketObject& socket, bool forWrite, const Deadline& deadline);

} // namespace fw
