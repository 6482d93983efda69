#pragma once

#include <cstddef>

// Pending data that grows past this without a separator is handed on as if a separator had ended it,
// so a peer that never sends one cannot make a transformer hold unbounded memory.
constexpr size_t kTransformerPendingLimit = 1024 * 1024;
