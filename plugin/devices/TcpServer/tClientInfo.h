#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// What the TcpServer keeps about one client of either port. The counters are read by the information
// page while the device's threads add to them.
struct tClientInfo {
    tClientInfo(const char* peer, int64_t connectedAt) : host(peer ? peer : ""), connectTime(connectedAt) {}

    std::string host;                  // the peer's address text
    int64_t connectTime;               // seconds since 1970-01-01 UTC, when registered
    std::atomic<uint64_t> received{0}; // bytes from the client
    std::atomic<uint64_t> sent{0};     // bytes to the client (data port only)
};
