// Port numbers for tests that must name a port before something listens on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <unistd.h>

namespace fwtest {

// A candidate below the range the system hands out for port 0 (32768 and up), so no test's
// ephemeral socket can take it between the check and the use; spread by process, so test programs
// running side by side seldom try the same numbers. Callers check that it is free before using it.
inline uint16_t NextCandidatePort() {
    static std::atomic<unsigned> counter{0};
    const unsigned n = counter++;
    return static_cast<uint16_t>(20000u + (static_cast<unsigned>(getpid()) * 211u + n * 7u) % 12000u);
}

} // namespace fwtest
