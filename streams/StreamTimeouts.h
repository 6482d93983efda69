#pragma once

#include <cstddef>

namespace streams {
// Open is bounded in time; a peer that takes nothing of a write for this long is let go.
constexpr int kOpenTimeoutMs = 3000;
constexpr int kSendTimeoutMs = 5000;
// Past this many unread bytes a stream takes nothing more from its socket or pipe, so the sender is
// slowed by the transport's own flow control instead of growing memory.
constexpr size_t kInboxLimit = 1024 * 1024;
} // namespace streams
