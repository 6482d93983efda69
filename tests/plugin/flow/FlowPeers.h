// Loopback peers for the flow-control tests: a sender of a long pattern made on the fly (so the test
// itself holds no copy of it), and a receiver that checks every byte and can read slowly or pause.
#pragma once

#include "platform/sockets/SocketTestSupport.h"
#include "support/DataVolume.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace flowtest {

inline unsigned char PatternByte(uint64_t offset) {
    return static_cast<unsigned char>((offset * 131 + offset / 4093) & 0xff);
}

// A loopback client; a small receive buffer (set before connecting) makes a slow or stalled reader
// hold little in its own socket. Reads give up after 20 s, so a test fails instead of hanging.
inline SOCKET ConnectClient(u_short port, int receiveBuffer = 0) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return s;
    if (receiveBuffer > 0)
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                   sizeof(receiveBuffer));
    DWORD timeout = 20000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    sockaddr_in address = fwtest::LoopbackAddress(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Sends `total` bytes of the pattern; answers how many went out.
inline uint64_t SendPattern(SOCKET s, uint64_t total) {
    std::vector<char> piece(64 * 1024);
    uint64_t sent = 0;
    while (sent < total) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), total - sent));
        for (size_t i = 0; i < n; ++i)
            piece[i] = static_cast<char>(PatternByte(sent + i));
        size_t done = 0;
        while (done < n) {
            const int r = send(s, piece.data() + done, static_cast<int>(n - done), 0);
            if (r <= 0)
                return sent + done;
            done += static_cast<size_t>(r);
        }
        sent += n;
    }
    return sent;
}

struct Received {
    uint64_t bytes = 0;
    // Offset of the first byte that differs from the pattern (a gap), or -1.
    int64_t firstWrong = -1;
    long peakResidentKb = 0;
};

struct ReadPace {
    size_t readSize = 64 * 1024;
    // Pause after every read (a slow reader) ...
    std::chrono::microseconds perRead{0};
    // ... or once before the first read (a reader that is busy for a while, then reads).
    std::chrono::milliseconds before{0};
};

// Reads until `total` bytes arrived or the connection ends, checking each byte against the pattern
// and sampling this process's resident memory on the way.
inline Received ReadPattern(SOCKET s, uint64_t total, const ReadPace& pace) {
    Received result;
    std::vector<char> buffer(pace.readSize);
    // The pacing is what is under test here, not a wait for a condition.
    std::this_thread::sleep_for(pace.before);
    uint64_t nextSample = 0;
    while (result.bytes < total) {
        const int n = recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i)
            if (result.firstWrong < 0 &&
                static_cast<unsigned char>(buffer[static_cast<size_t>(i)]) != PatternByte(result.bytes + i))
                result.firstWrong = static_cast<int64_t>(result.bytes + static_cast<uint64_t>(i));
        result.bytes += static_cast<uint64_t>(n);
        if (result.bytes >= nextSample) {
            result.peakResidentKb = std::max(result.peakResidentKb, fwtest::ProcessMemoryKb("VmRSS"));
            nextSample += 1 << 20;
        }
        if (pace.perRead.count() > 0)
            std::this_thread::sleep_for(pace.perRead);
    }
    return result;
}

} // namespace flowtest
