#pragma once

namespace streams {
// Open is bounded in time; a peer that takes nothing for this long loses the write.
constexpr int kOpenTimeoutMs = 3000;
constexpr int kSendTimeoutMs = 5000;
} // namespace streams
