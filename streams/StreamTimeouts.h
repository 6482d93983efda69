#pragma once

#include <cstddef>

namespace streams {
// Open is bounded in time; a peer that takes nothing of a write for this long is let go.
constexpr int kOpenTimeoutMs = 3000;
constexpr int kSendTimeoutMs = 5000;
// Past this many unread bytes a stream takes nothing more from its socket or pipe, so the sender is
// slowed by the transport's own flow control instead of growing memory.
constexpr size_t kInboxLimit = 1024 * 1024;
// What one read may take in all: past the inbox's bound, a reader that asks for more takes it straight
// from the socket, so one pass of a reader that pauses between passes is not held to the bound.
constexpr size_t kReadLimit = 8 * kInboxLimit;
} // namespace streams
