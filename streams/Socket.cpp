#include "streams/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace streams {

namespace {

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

bool Resolve(const std::string& host, uint16_t port, sockaddr_in* address, std::string* error) {
    std::memset(address, 0, sizeof(*address));
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    if (host.empty()) {
        address->sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    if (inet_pton(AF_INET, host.c_str(), &address->sin_addr) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found) {
        // The resolver's own reason, in lower case as the other reasons read: a name not known reads
        // otherwise than a name server away.
        std::string reason = status == 0            ? "no address"
                             : status == EAI_SYSTEM ? std::strerror(errno)
                                                    : gai_strerror(status);
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        *error = host + ": " + reason;
        return false;
    }
    address->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

} // namespace

Socket::~Socket() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// A fresh TCP socket for the resolved address.
std::shared_ptr<Socket> NewTcpSocket(const std::string& host, uint16_t port, sockaddr_in* address,
                                     std::string* error) {
    if (!Resolve(host, port, address, error))
        return nullptr;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    return std::make_shared<Socket>(fd);
}

std::shared_ptr<Socket> Socket::BeginConnect(const std::string& host, uint16_t port, std::string* error) {
    sockaddr_in address;
    auto socket = NewTcpSocket(host, port, &address, error);
    if (!socket)
        return nullptr;
    const int fd = socket->Descriptor();
    SetNonBlocking(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 && errno != EINPROGRESS) {
        *error = std::strerror(errno);
        return nullptr;
    }
    return socket;
}

bool Socket::FinishConnect(int timeoutMs, std::string* error) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A shut-down connect is closed at once, which the wait sees as an answer.
    pollfd p{m_fd, POLLOUT, 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready == 1)
            break;
        if (ready < 0 && errno == EINTR)
            continue;
        *error = "connection timed out";
        return false;
    }
    int failure = 0;
    socklen_t length = sizeof(failure);
    getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &failure, &length);
    if (failure == 0 && (p.revents & (POLLHUP | POLLERR)))
        failure = ECONNABORTED;
    if (failure) {
        *error = std::strerror(failure);
        return false;
    }
    int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return true;
}

std::shared_ptr<Socket> Socket::Listen(const std::string& host, uint16_t port, std::string* error) {
    sockaddr_in address;
    auto socket = NewTcpSocket(host, port, &address, error);
    if (!socket)
        return nullptr;
    const int fd = socket->Descriptor();
    int one = 1;
    // Has to come before bind: it lets the port be taken again while old connections on it are
    // still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    SetNonBlocking(fd);
    return socket;
}

std::shared_ptr<Socket> Socket::Accept() {
    // Linux does not pass the listener's non-blocking flag on to accepted sockets, so it is asked
    // for here.
    int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return nullptr;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return std::make_shared<Socket>(fd);
}

bool Socket::Receive(std::vector<unsigned char>& inbox, size_t room) {
    // Through a buffer of its own: growing the inbox first would clear every byte of it, also on the
    // many calls that find nothing waiting.
    unsigned char chunk[65536];
    // With room for 100000 bytes, the first pass asks for 65536 and the second for 34464; a pass
    // that comes back short ends the loop.
    while (room > 0) {
        const size_t want = room < sizeof(chunk) ? room : sizeof(chunk);
        size_t got = 0;
        const bool open = ReceiveInto(chunk, want, got);
        inbox.insert(inbox.end(), chunk, chunk + got);
        room -= got;
        if (!open)
            return false;
        if (got < want)
            return true;
    }
    return true;
}

bool Socket::ReceiveInto(unsigned char* buffer, size_t count, size_t& got) {
    got = 0;
    while (got < count) {
        ssize_t n = ::recv(m_fd, buffer + got, count - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<size_t>(n);
            // A short read took all there was: asking again would only find nothing.
            if (got < count)
                return true;
            continue;
        }
        // The length asked for is above zero here, so zero bytes mean that the peer ended its
        // side.
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

size_t Socket::Waiting() const {
    int waiting = 0;
    return ::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0 ? static_cast<size_t>(waiting) : 0;
}

size_t Socket::Pending(bool& closed) const {
    // The peek that tells a closed peer from a quiet one is needed only when nothing waits.
    closed = false;
    if (const size_t waiting = Waiting())
        return waiting;
    unsigned char byte;
    const ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return std::max<size_t>(Waiting(), 1);
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        closed = true;
    return 0;
}

bool Socket::SendAll(const unsigned char* data, size_t count, int stallMs, size_t* sent) {
    using Clock = std::chrono::steady_clock;
    size_t ignored = 0;
    size_t& given = sent ? *sent : ignored;
    given = 0;
    // The time-out counts from the last byte the peer took: a slow reader is waited for as long as it
    // keeps reading.
    auto lastProgress = Clock::now();
    while (count > 0) {
        ssize_t n = ::send(m_fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            count -= static_cast<size_t>(n);
            given += static_cast<size_t>(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            lastProgress + std::chrono::milliseconds(stallMs) - Clock::now());
        if (left.count() <= 0) {
            // Let go of a peer that took nothing, so it never sees the stream go on after a gap.
            Shutdown();
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

void Socket::Shutdown() {
    ::shutdown(m_fd, SHUT_RDWR);
}

uint16_t Socket::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace streams
