/*
 * Turns the system's IPv4 socket calls into plain functions whose descriptor operations return a
 * negative errno value on failure. Sockets are created non-blocking, so a caller that gets -EAGAIN
 * can wait in Poll and try again. Sends and receives build their flags in one helper, and the
 * integer options share one mapping to level and name. Addresses and ports pass through in network
 * byte order, and nothing is remembered between calls.
 */
#include "sockets/bsd_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fw::bsd {

namespace {

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in result;
    // Clears the padding bytes of sin_zero as well, so no stray stack contents go into the system
    // call.
    std::memset(&result, 0, sizeof(result));
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = address;
    result.sin_port = port;
    return result;
}

// Either output may be null when the caller does not want that part.
void ReadAddress(const sockaddr_in& from, uint32_t* address, uint16_t* port) {
    if (address)
        *address = from.sin_addr.s_addr;
    if (port)
        *port = from.sin_port;
}

// Must wrap the system call directly: errno holds the reason only until another call changes it.
// The overload below does the same for the byte counts of send and receive.
int Result(int value) {
    return value < 0 ? -errno : value;
}
long Result(ssize_t value) {
    return value < 0 ? -errno : static_cast<long>(value);
}

int MessageFlags(IoFlags flags) {
    // MSG_DONTWAIT makes the single call non-blocking whatever the descriptor's own mode, and
    // MSG_NOSIGNAL turns a write to a broken connection into EPIPE rather than a signal.
    int result = MSG_NOSIGNAL | MSG_DONTWAIT;
    if (flags.outOfBand)
        result |= MSG_OOB;
    if (flags.peek)
        result |= MSG_PEEK;
    if (flags.dontRoute)
        result |= MSG_DONTROUTE;
    // On a datagram receive the result can then exceed the buffer: a 1500-byte datagram read into
    // 512 bytes returns 1500, with only 512 bytes stored.
    if (flags.fullLength)
        result |= MSG_TRUNC;
    return result;
}

// Starts from the SOL_SOCKET level, which NoDelay alone replaces because it belongs to TCP. For a
// value outside the enumeration it returns false and leaves name unset, so callers must check
// before using it.
bool OptionName(Option option, int* level, int* name) {
    *level = SOL_SOCKET;
    switch (option) {
    case Option::ReuseAddress:
        *name = SO_REUSEADDR;
        return true;
    case Option::KeepAlive:
        *name = SO_KEEPALIVE;
        return true;
    case Option::Broadcast:
        *name = SO_BROADCAST;
        return true;
    case Option::DontRoute:
        *name = SO_DONTROUTE;
        return true;
    case Option::OobInline:
        *name = SO_OOBINLINE;
        return true;
    case Option::SendBuffer:
        *name = SO_SNDBUF;
        return true;
    case Option::ReceiveBuffer:
        *name = SO_RCVBUF;
        return true;
    case Option::NoDelay:
        *level = IPPROTO_TCP;
        *name = TCP_NODELAY;
        return true;
    }
    return false;
}

} // namespace

int OpenSocket(Kind kind, int protocol) {
    // Setting both flags at creation leaves no moment in which another thread's fork and exec
    // could inherit the descriptor.
    int type = (kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    return Result(::socket(AF_INET, type, protocol));
}

void CloseDescriptor(int fd) {
    // Zero is a valid descriptor, so only negative values, which stand for no socket, are skipped.
    if (fd >= 0)
        ::close(fd);
}

int Bind(int fd, uint32_t address, uint16_t port, bool reuseAddress) {
    // Has to come before bind, since the option affects whether that call accepts the address.
    if (reuseAddress) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    sockaddr_in where = MakeAddress(address, port);
    return Result(::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)));
}

int Listen(int fd, int backlog) {
    return Result(::listen(fd, backlog));
}

int Accept(int fd, uint32_t* address, uint16_t* port) {
    sockaddr_in peer;
    socklen_t length = sizeof(peer);
    std::memset(&peer, 0, sizeof(peer));
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again here.
    int client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0)
        return -errno;
    ReadAddress(peer, address, port);
    return client;
}

// On a non-blocking stream socket the usual first answer is -EINPROGRESS, not a refusal: the
// attempt goes on, the socket turns writable when it ends, and PendingError tells how it went.
int Connect(int fd, uint32_t address, uint16_t port) {
    sockaddr_in where = MakeAddress(address, port);
    return Result(::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)));
}

// A socket that has not been bound yet reports address 0 and port 0.
int LocalName(int fd, uint32_t* address, uint16_t* port) {
    sockaddr_in name;
    socklen_t length = sizeof(name);
    std::memset(&name, 0, sizeof(name));
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&name), &length) < 0)
        return -errno;
    ReadAddress(name, address, port);
    return 0;
}

int PeerName(int fd, uint32_t* address, uint16_t* port) {
    sockaddr_in name;
    socklen_t length = sizeof(name);
    std::memset(&name, 0, sizeof(name));
    // Without a connected peer this fails with ENOTCONN, and the outputs are left untouched.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&name), &length) < 0)
        return -errno;
    ReadAddress(name, address, port);
    return 0;
}

long Send(int fd, const void* data, size_t length, IoFlags flags) {
    return Result(::send(fd, data, length, MessageFlags(flags)));
}

long Receive(int fd, void* buffer, size_t length, IoFlags flags) {
    // MSG_NOSIGNAL concerns sending only, so it is removed from the shared flags for receiving.
    return Result(::recv(fd, buffer, length, MessageFlags(flags) & ~MSG_NOSIGNAL));
}

long SendTo(int fd, const void* data, size_t length, IoFlags flags, uint32_t address, uint16_t port) {
    sockaddr_in where = MakeAddress(address, port);
    return Result(
        ::sendto(fd, data, length, MessageFlags(flags), reinterpret_cast<sockaddr*>(&where), sizeof(where)));
}

long ReceiveFrom(int fd, void* buffer, size_t length, IoFlags flags, uint32_t* address, uint16_t* port) {
    sockaddr_in from;
    socklen_t fromLength = sizeof(from);
    std::memset(&from, 0, sizeof(from));
    ssize_t n = ::recvfrom(fd, buffer, length, MessageFlags(flags) & ~MSG_NOSIGNAL,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
    // The address is read only after a successful receive, so a failed one leaves the caller's
    // outputs as they were.
    if (n < 0)
        return -errno;
    ReadAddress(from, address, port);
    return static_cast<long>(n);
}

int Shutdown(int fd, Direction how) {
    int mode = how == Direction::Receive ? SHUT_RD : how == Direction::Send ? SHUT_WR : SHUT_RDWR;
    return Result(::shutdown(fd, mode));
}

int SetOption(int fd, Option option, int value) {
    int level, name;
    if (!OptionName(option, &level, &name))
        return -ENOPROTOOPT;
    return Result(::setsockopt(fd, level, name, &value, sizeof(value)));
}

int GetOption(int fd, Option option, int* value) {
    int level, name;
    if (!OptionName(option, &level, &name))
        return -ENOPROTOOPT;
    socklen_t length = sizeof(*value);
    return Result(::getsockopt(fd, level, name, value, &length));
}

int SetLinger(int fd, bool on, int seconds) {
    ::linger value{on ? 1 : 0, seconds};
    return Result(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof(value)));
}

int GetLinger(int fd, bool* on, int* seconds) {
    ::linger value{};
    socklen_t length = sizeof(value);
    // The outputs are written only on success.
    if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &value, &length) < 0)
        return -errno;
    *on = value.l_onoff != 0;
    *seconds = value.l_linger;
    return 0;
}

// Two errors are kept apart here: the return value tells whether the query worked, while error
// gets the socket's own pending errno, 0 for none. Reading it also clears it.
int PendingError(int fd, int* error) {
    socklen_t length = sizeof(*error);
    return Result(::getsockopt(fd, SOL_SOCKET, SO_ERROR, error, &length));
}

int BytesQueued(int fd, int* count) {
    return Result(::ioctl(fd, FIONREAD, count));
}

int Poll(std::vector<PollEntry>& entries, int timeoutMs) {
    std::vector<pollfd> fds(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        fds[i].fd = entries[i].fd;
        fds[i].events = static_cast<short>((entries[i].read ? POLLIN : 0) | (entries[i].write ? POLLOUT : 0) |
                                           (entries[i].priority ? POLLPRI : 0));
    }
    using Clock = std::chrono::steady_clock;
    // A fixed end time, so that repeated signals cannot stretch the wait. It is used only for
    // positive time-outs; 0 and negative values go to poll unchanged on each round.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int ready;
    for (;;) {
        int wait = timeoutMs;
        if (timeoutMs > 0) {
            // If a signal interrupts a 500 ms wait after 200 ms, the next round waits for no more
            // than the remaining 300.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        ready = ::poll(fds.data(), fds.size(), wait);
        if (ready >= 0)
            break;
        // An interrupted poll is repeated; any other error ends the wait with the entries' results
        // not updated.
        if (errno != EINTR)
            return -errno;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        short got = fds[i].revents;
        entries[i].readable = (got & (POLLIN | POLLRDHUP)) != 0;
        entries[i].writable = (got & POLLOUT) != 0;
        entries[i].urgent = (got & POLLPRI) != 0;
        // poll reports errors, invalid descriptors and hang-ups even when they were not requested,
        // so an entry asking for nothing can still come back with these set.
        entries[i].failed = (got & (POLLERR | POLLNVAL)) != 0;
        entries[i].hungUp = (got & POLLHUP) != 0;
    }
    return ready;
}

bool ParseAddress(const char* text, uint32_t* address) {
    in_addr parsed;
    // inet_aton also takes short forms: "127.1" becomes 127.0.0.1. On failure the output keeps its
    // old value.
    if (!text || ::inet_aton(text, &parsed) == 0)
        return false;
    *address = parsed.s_addr;
    return true;
}

std::string FormatAddress(uint32_t address) {
    in_addr value;
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &value, text, sizeof(text));
    return text;
}

ResolveFailure Resolve(const char* name, std::string* canonicalName, std::vector<uint32_t>* addresses,
                       std::string* reason) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(name, nullptr, &hints, &found);
    if (status != 0 || !found) {
        if (found)
            ::freeaddrinfo(found);
        // For EAI_SYSTEM the real cause is in errno; the other codes have their own texts.
        if (reason)
            *reason = status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status);
        // Only EAI_AGAIN is reported as worth another try. Codes not singled out here, such as
        // EAI_NONAME, end as NotFound.
        if (status == EAI_AGAIN)
            return ResolveFailure::TryAgain;
        if (status == EAI_FAIL || status == EAI_MEMORY || status == EAI_SYSTEM)
            return ResolveFailure::NoRecovery;
        return ResolveFailure::NotFound;
    }
    *canonicalName = found->ai_canonname ? found->ai_canonname : name;
    addresses->clear();
    for (addrinfo* item = found; item; item = item->ai_next) {
        if (item->ai_family != AF_INET || !item->ai_addr)
            continue;
        uint32_t address = reinterpret_cast<sockaddr_in*>(item->ai_addr)->sin_addr.s_addr;
        // With no socket type in the hints, getaddrinfo may list one address once per type, so
        // repeats are dropped while the resolver's order is kept.
        bool seen = false;
        for (uint32_t known : *addresses)
            seen = seen || known == address;
        if (!seen)
            addresses->push_back(address);
    }
    ::freeaddrinfo(found);
    // A lookup that succeeds without yielding an IPv4 address still counts as not found.
    return addresses->empty() ? ResolveFailure::NotFound : ResolveFailure::None;
}

} // namespace fw::bsd
