#pragma once

#include <winsock2.h>

#include "utilities/WakeSocket.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LumicUtilities {

// One buffer that some clients could not take at once, kept until each of them has sent it. Every
// byte a manager sends has a place in one stream; each client keeps where it is in that stream, so a
// buffer costs the caller the same for one client or hundreds. The socket manager's send lock guards
// `owing`; the rest does not change once the buffer is in the log.
struct SendLogEntry {
    SendLogEntry(const char* data, size_t length, uint64_t start)
        : bytes(data, data + length), begin(start) {}

    uint64_t End() const { return begin + bytes.size(); }
    // Whether the client on `s` is to get it.
    bool For(SOCKET s) const { return !filtered || std::binary_search(only.begin(), only.end(), s); }

    const std::vector<char> bytes;
    // Where its first byte is in the stream.
    const uint64_t begin;
    // Sent to some clients only: `only` holds their sockets, sorted.
    bool filtered = false;
    std::vector<SOCKET> only;
    // How many clients still have some of it to send.
    size_t owing = 0;
};

// One client's place in the stream. The socket manager's send lock guards all of it.
struct SocketOutput {
    SocketOutput(SOCKET s, std::string peerName, uint64_t number, uint64_t start)
        : socket(s), peer(std::move(peerName)), serial(number), position(start) {}

    const SOCKET socket;
    // "address:port", for the line that says it was dropped.
    const std::string peer;
    // Its order of registration: it picks the send thread that serves it.
    const uint64_t serial;
    // Where the next byte it is to get is in the stream.
    uint64_t position;
    // Steady milliseconds when it last took some, or when it last had something to take again.
    uint64_t lastProgress = 0;
    // It had everything when last looked at: the next buffer starts its time-out again.
    bool caughtUp = true;
    // Its socket took nothing at the last try.
    bool blocked = false;
    // The send thread that serves it, or -1 while there is none.
    int thread = -1;
    // The send thread that is sending to it now, or -1.
    int owner = -1;
    // Dropped, failed or closed.
    bool gone = false;
};

class CSocketManager;

// One of a manager's send threads; it serves the clients given to it.
struct SocketSendThread {
    CSocketManager* manager = nullptr;
    int index = 0;
    HANDLE handle = nullptr;
    WakeSocket wake;
    // A wake-up is on its way: callers send no second one.
    std::atomic<bool> wakePending{false};
    std::atomic<bool> exit{false};
    // Under the send lock: the clients it serves.
    std::vector<std::shared_ptr<SocketOutput>> clients;

    void Wake() {
        if (!wakePending.exchange(true))
            wake.Wake();
    }
};

} // namespace LumicUtilities
