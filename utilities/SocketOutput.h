#pragma once

#include <winsock2.h>

#include "utilities/WakeSocket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace LumicUtilities {

// What is still to go out to one client, oldest first. The chunks are shared by every client that has
// some of them to take. The socket manager's send lock guards all of it.
struct SocketOutput {
    struct Piece {
        std::shared_ptr<const std::vector<char>> chunk;
        size_t offset;
    };

    SocketOutput(SOCKET s, std::string peerName, uint64_t number)
        : socket(s), peer(std::move(peerName)), serial(number) {}

    void Append(const std::shared_ptr<const std::vector<char>>& chunk, size_t offset) {
        pieces.push_back(Piece{chunk, offset});
        backlog += chunk->size() - offset;
    }
    // `n` bytes of the oldest piece have gone out.
    void Advance(size_t n) {
        Piece& front = pieces.front();
        front.offset += n;
        backlog -= n;
        if (front.offset == front.chunk->size())
            pieces.pop_front();
    }
    // Nothing more goes to it.
    void Abandon() {
        gone = true;
        pieces.clear();
        backlog = 0;
    }

    const SOCKET socket;
    // "address:port", for the line that says it was dropped.
    const std::string peer;
    // Its order of registration: it picks the send thread that serves it.
    const uint64_t serial;
    std::deque<Piece> pieces;
    size_t backlog = 0;
    // Steady milliseconds when it last took some, or when it last had something to take again.
    uint64_t lastProgress = 0;
    // Its socket took nothing at the last try.
    bool blocked = false;
    // The send thread that is sending its pieces, or -1.
    int owner = -1;
    // Dropped, failed or closed.
    bool gone = false;
};

class CSocketManager;

// One of a manager's send threads; it serves the clients whose serial picks it.
struct SocketSendThread {
    CSocketManager* manager = nullptr;
    int index = 0;
    HANDLE handle = nullptr;
    WakeSocket wake;
    // A wake-up is on its way: callers send no second one.
    std::atomic<bool> wakePending{false};
    std::atomic<bool> exit{false};

    void Wake() {
        if (!wakePending.exchange(true))
            wake.Wake();
    }
};

} // namespace LumicUtilities
