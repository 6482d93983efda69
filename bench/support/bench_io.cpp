#include "bench_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <algorithm>

namespace bench {

void FillPattern(unsigned char* out, size_t count, uint64_t position) {
    // `position` is an offset in the whole stream, so chunks join up: 100 bytes from 0 and 100
    // from 100 equal 200 from 0.
    for (size_t i = 0; i < count; ++i)
        out[i] = PatternByte(position + i);
}

bool WaitFd(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    // poll also reports errors and hang-ups that were not asked for, so true means the next call
    // will not block, not that data is there. A poll that fails counts as a timeout.
    return ::poll(&p, 1, timeoutMs) > 0;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool Pty::Open() {
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    path = name;
    termios raw{};
    // Raw mode turns off echo, line buffering and newline translation, which would change the
    // stream.
    for (int fd : {slave, master}) {
        tcgetattr(fd, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
    }
    // End falls back to plain read and write on a master, and those would block without this flag.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
}

Pty::~Pty() {
    CloseFd(master);
    CloseFd(slave);
}

bool RoomWait::Wait(int fd, std::chrono::milliseconds stall) {
    constexpr auto kLookAgain = 200us;
    const auto now = Clock::now();
    if (!since_)
        since_ = now;
    if (now - *since_ > stall)
        return false;
    if (now - *since_ < kLookAgain)
        ::sched_yield();
    else
        WaitFd(fd, POLLOUT, 10);
    return true;
}

bool WriteAllFd(int fd, const unsigned char* data, size_t count, std::chrono::milliseconds stall) {
    size_t done = 0;
    RoomWait room;
    while (done < count) {
        ssize_t n = ::write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            room.Took();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!room.Wait(fd, stall))
            return false;
    }
    return true;
}

bool ReceiveChecked(int fd, const std::atomic<uint64_t>& total, std::chrono::milliseconds stall,
                    std::string* why, std::atomic<uint64_t>* received) {
    std::vector<unsigned char> buffer(1 << 16);
    uint64_t position = 0;
    auto lastByte = Clock::now();
    while (position < total.load()) {
        const uint64_t left = total.load() - position;
        ssize_t n = ::read(fd, buffer.data(), std::min<uint64_t>(buffer.size(), left));
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (Clock::now() - lastByte > stall) {
                *why = "stalled after " + std::to_string(position) + " bytes";
                return false;
            }
            WaitFd(fd, POLLIN, 10); // bounded, so a total that became known is seen
            continue;
        }
        if (n <= 0) {
            *why = "closed after " + std::to_string(position) + " bytes";
            return false;
        }
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[static_cast<size_t>(i)] != PatternByte(position + static_cast<uint64_t>(i))) {
                *why = "wrong byte at " + std::to_string(position + static_cast<uint64_t>(i));
                return false;
            }
        position += static_cast<uint64_t>(n);
        if (received)
            *received = position;
        lastByte = Clock::now();
    }
    return true;
}

void Drain(int fd, std::chrono::milliseconds quiet) {
    char buffer[65536];
    // recv fails on a pseudo-terminal, and read takes over. Stopping when neither gives data keeps
    // a closed peer, which stays readable, from spinning the loop.
    while (WaitFd(fd, POLLIN, static_cast<int>(quiet.count())))
        if (::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) <= 0 && ::read(fd, buffer, sizeof(buffer)) <= 0)
            break;
}

namespace {
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
void NoDelay(int fd) {
    // Otherwise small messages may be held back until earlier ones are acknowledged, which would
    // distort round-trip times.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}
} // namespace

int Connect(uint16_t port, int receiveBuffer) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    NoDelay(fd);
    return fd;
}

int ConnectWithin(uint16_t port, std::chrono::milliseconds within) {
    const auto end = Clock::now() + within;
    for (;;) {
        int fd = Connect(port);
        // Tested after the attempt, so there is at least one try even with a zero time.
        if (fd >= 0 || Clock::now() > end)
            return fd;
        std::this_thread::sleep_for(20ms);
    }
}

uint16_t FreePort(int type) {
    int fd = ::socket(AF_INET, type, 0);
    // Binding to port 0 makes the kernel choose, and getsockname reads the choice back. Nothing
    // reserves the port once the socket is closed, so bind it soon.
    sockaddr_in address = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

int Listen(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets the bind succeed while old connections on the port are still in TIME_WAIT.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address = Loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int AcceptWithin(int listener, std::chrono::milliseconds within) {
    if (!WaitFd(listener, POLLIN, static_cast<int>(within.count())))
        return -1;
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        NoDelay(fd);
    return fd;
}

int BindUdp(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // 8 MiB. The forced option needs CAP_NET_ADMIN; the plain one is capped at the system's limit.
    int size = 8 << 20;
    // Forced past the system's limit where allowed, so a burst is not dropped at the bench.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    sockaddr_in address = Loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace bench
