// The object behind a SOCKET: a non-blocking descriptor, with the Windows blocking mode and time-outs
// emulated on poll(). Closing marks it closed and shuts the descriptor down, which wakes every thread
// blocked on it; the descriptor itself goes when the last call using the object returns.
#pragma once

#include "kernel/handle_table.h"
#include "sockets/bsd_socket.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace fw {

class SocketObject {
public:
    SocketObject(int fd, bsd::Kind kind) : fd_(fd), kind_(kind) {}
    ~SocketObject() { bsd::CloseDescriptor(fd_); }
    SocketObject(const SocketObject&) = delete;
    SocketObject& operator=(const SocketObject&) = delete;

    int Fd() const { return fd_; }
    bsd::Kind Kind() const { return kind_; }

    std::atomic<bool> nonBlocking{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> listening{false};
    // 0 waits without limit.
    std::atomic<uint32_t> receiveTimeoutMs{0};
    std::atomic<uint32_t> sendTimeoutMs{0};

private:
    const int fd_;
    const bsd::Kind kind_;
};

HandleTable<SocketObject>& SocketTable();

} // namespace fw
