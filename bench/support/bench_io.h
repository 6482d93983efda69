// The far ends a benchmark plays: pseudo-terminals and loopback sockets, and transfers of a known byte
// pattern that the receiver checks byte for byte.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace bench {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The byte at a position of every checked stream.
inline unsigned char PatternByte(uint64_t position) {
    return static_cast<unsigned char>((position ^ (position >> 8) ^ (position >> 19)) * 131u + 7u);
}
void FillPattern(unsigned char* out, size_t count, uint64_t position);

bool WaitFd(int fd, short events, int timeoutMs);
void CloseFd(int& fd);

// A pseudo-terminal: the server under test opens `path`; the bench holds the master.
struct Pty {
    int master = -1;
    int slave = -1; // kept open, so the master never sees a hang-up between servers
    std::string path;
    bool Open();
    ~Pty();
};

// Waits for room to write on a non-blocking descriptor that took nothing. A terminal wakes a waiting
// writer only once its far end has read nearly all, so the harness looks again for a moment before it
// sleeps; a far end that slept at once would measure its own wake-ups, not the server. Reset it after
// each write that took bytes; false once nothing was taken for `stall`.
class RoomWait {
public:
    void Took() { since_.reset(); }
    bool Wait(int fd, std::chrono::milliseconds stall);

private:
    std::optional<Clock::time_point> since_;
};

// Writes all of it to a non-blocking descriptor; false when the other side takes nothing for `stall`.
bool WriteAllFd(int fd, const unsigned char* data, size_t count, std::chrono::milliseconds stall = 20s);
// How long a checked transfer runs: until `seconds` have passed or `bytes` have gone, whichever comes
// first, so every figure is a steady rate and none takes long.
struct TransferSize {
    uint64_t bytes = uint64_t(256) << 20;
    double seconds = 1.0;
    bool Done(uint64_t sent, Clock::time_point begin) const {
        return sent >= bytes || std::chrono::duration<double>(Clock::now() - begin).count() >= seconds;
    }
};
// What a receiver waits for until the sender has said how much it sent.
inline constexpr uint64_t kNotYetKnown = UINT64_MAX;

// Reads and checks bytes against the pattern until `total` of them came (total is kNotYetKnown until
// the sender knows); false on a mismatch or a stall. It reads first and waits only when nothing came,
// so the receiver costs one call per read while bytes flow.
// *received, when given, follows the count checked so far.
bool ReceiveChecked(int fd, const std::atomic<uint64_t>& total, std::chrono::milliseconds stall,
                    std::string* why, std::atomic<uint64_t>* received = nullptr);

// Reads and drops what arrives on fd until it has been quiet for `quiet`.
void Drain(int fd, std::chrono::milliseconds quiet);

// A TCP connection to 127.0.0.1:port (TCP_NODELAY), or -1; with a size, its receive buffer is set to
// that before it connects.
int Connect(uint16_t port, int receiveBuffer = 0);
// Retries Connect until `within` passes.
int ConnectWithin(uint16_t port, std::chrono::milliseconds within);
// A port nobody uses now (type: SOCK_STREAM or SOCK_DGRAM).
uint16_t FreePort(int type = SOCK_STREAM);
// A listening TCP socket on 127.0.0.1:port, or -1.
int Listen(uint16_t port);
// Accepts one connection (TCP_NODELAY), or -1 when none comes within the time.
int AcceptWithin(int listener, std::chrono::milliseconds within);
// A UDP socket bound to 127.0.0.1:port with large buffers, or -1.
int BindUdp(uint16_t port);

} // namespace bench
