// What the two halves of CSocketManager's send side share: the steady clock they time clients by,
// the search of the stream's buffers, and what a send thread keeps from pass to pass.
#pragma once

#include "utilities/CSocketManager.h"
#include "utilities/SocketOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LumicUtilities {

inline uint64_t SendClockMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Where the first buffer that ends past `position` is.
template <typename Log> auto FirstEndingAfter(Log& log, uint64_t position) {
    return std::upper_bound(log.begin(), log.end(), position,
                            [](uint64_t p, const std::shared_ptr<SendLogEntry>& e) { return p < e->End(); });
}

// One client that a send thread sends to in a pass.
struct CSocketManager::SendWork {
    std::shared_ptr<SocketOutput> output;
    // Where it was when the pass began, and where the pass got it.
    uint64_t from;
    uint64_t to;
    // The end of the stream when the pass began.
    uint64_t end;
    // Its socket took nothing at its last try: the thread waits for room in it.
    bool blocked;
    SendResult result = SendResult::None;
};

// What a send thread keeps from pass to pass.
struct CSocketManager::SendThreadState {
    // Its clients, as of `generation`.
    std::vector<std::shared_ptr<SocketOutput>> mine;
    uint64_t generation = UINT64_MAX;
    // m_sendEveryBuffers when it last looked.
    uint64_t buffersSeen = 0;
    // The clients of this pass, and the buffers they take from.
    std::vector<SendWork> work;
    std::vector<std::shared_ptr<SendLogEntry>> entries;
};

// What a look under the send lock leaves to do once the lock is let go.
struct CSocketManager::SendPass {
    // Clients let go for falling behind, for their lines.
    std::vector<std::string> dropped;
    // A connection was ended: the receive thread is to look.
    bool ended = false;
    // Threads that now have clients with something to take.
    uint32_t wake = 0;
    // The send time-out of a blocked client, in steady milliseconds.
    uint64_t deadline = UINT64_MAX;
};

} // namespace LumicUtilities
