// Port numbers for tests that must name a port before something listens on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace fwtest {

// How often a test that must name its port before listening takes a fresh one after finding it
// taken ("address already in use") between the check and the use.
constexpr int kPortTries = 5;

// Holds the number for this process until it ends, so that test programs running side by side (two
// build trees tested at once) never hand out the same candidate: a lock on the number's byte of a
// file that every test program shares. True when no lock can be had at all (the bind check decides).
inline bool ReserveAcrossProcesses(uint16_t port) {
    static const int file = ::open("/tmp/ferrowind-test-ports.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0)
        return true;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = port;
    lock.l_len = 1;
    return ::fcntl(file, F_SETLK, &lock) == 0;
}

// A candidate below the range the system hands out for port 0 (32768 and up), so no test's
// ephemeral socket can take it between the check and the use; spread by process, and reserved
// against the other test programs. Callers check that it is free before using it.
inline uint16_t NextCandidatePort() {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        const unsigned n = counter++;
        const auto port =
            static_cast<uint16_t>(20000u + (static_cast<unsigned>(getpid()) * 211u + n * 7u) % 12000u);
        if (ReserveAcrossProcesses(port))
            return port;
    }
}

} // namespace fwtest
