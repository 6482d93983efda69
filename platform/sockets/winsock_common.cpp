// The sockets library's start-up, its error slot, the handle table and the blocking wait.
#include "sockets/winsock_internal.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace fw {

namespace {
// Start-ups not yet matched by a clean-up; SocketsStarted() holds while it is above zero.
std::atomic<int> gStartups{0};
}

HandleTable<SocketObject>& SocketTable() {
    return Immortal<HandleTable<SocketObject>>(kSocketTag);
}

bool SocketsStarted() {
    return gStartups.load() > 0;
}

int FailWith(int wsaError) {
    WSASetLastError(wsaError);
    return SOCKET_ERROR;
}

// Takes a positive errno, so callers negate a bsd result first: -EAGAIN goes in as EAGAIN and
// comes out as WSAEWOULDBLOCK. EINPROGRESS joins it because Windows reports a started non-blocking
// connect that way. An errno not listed becomes WSAEINVAL.
int WsaFromErrno(int error) {
    switch (error) {
    case EAGAIN:
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EINTR:
        return WSAEINTR;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
        return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

// The returned reference keeps the descriptor open for the whole call, even when another thread
// closes the handle meanwhile, so its number cannot be reused under the caller.
std::shared_ptr<SocketObject> FindSocket(SOCKET s) {
    if (!SocketsStarted()) {
        WSASetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    std::shared_ptr<SocketObject> object = SocketTable().Find(static_cast<uint64_t>(s));
    if (!object)
        WSASetLastError(WSAENOTSOCK);
    return object;
}

// The end is fixed here once, so all the retries of one call share a single time-out. With 0, end_
// is set as well but Left() does not look at it.
Deadline::Deadline(uint32_t timeoutMs)
    : limited_(timeoutMs != 0),
      end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

int Deadline::Left() const {
    if (!limited_)
        return -1;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    if (left.count() > 0)
        return static_cast<int>(left.count());
    // Round a part of a millisecond up, so the wait does not end early.
    return end_ > std::chrono::steady_clock::now() ? 1 : 0;
}

// A 0 does not promise readiness: a poll that ran out also gives 0, the caller tries once more,
// and the next call here finds no time left and returns WSAETIMEDOUT. Closing is tested first so
// that it wins over the non-blocking mode.
int WaitReady(SocketObject& socket, bool forWrite, const Deadline& deadline) {
    if (socket.closed.load())
        return WSAEINTR;
    if (socket.nonBlocking.load())
        return WSAEWOULDBLOCK;
    int left = deadline.Left();
    if (left == 0)
        return WSAETIMEDOUT;
    std::vector<bsd::PollEntry> entries{{socket.Fd(), !forWrite, forWrite, false}};
    int ready = bsd::Poll(entries, left);
    // Tested again because closesocket() ends the poll by shutting the descriptor down, which
    // would otherwise look like readiness.
    if (socket.closed.load())
        return WSAEINTR;
    if (ready < 0)
        return WsaFromErrno(-ready);
    return 0;
}

} // namespace fw

using namespace fw;

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (!data)
        return WSAEFAULT;
    if (LOBYTE(versionRequested) < 1)
        return WSAVERNOTSUPPORTED;
    std::memset(data, 0, sizeof(*data));
    // The major version is in the low byte. A request for 1.1 is answered with 1.1, one for 3.0
    // with 2.2.
    BYTE major = LOBYTE(versionRequested) > 2 ? 2 : LOBYTE(versionRequested);
    BYTE minor = LOBYTE(versionRequested) > 2 ? 2 : HIBYTE(versionRequested);
    data->wVersion = MAKEWORD(major, minor);
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "Ferrowind sockets on BSD sockets");
    std::strcpy(data->szSystemStatus, "Running");
    gStartups.fetch_add(1);
    return 0;
}

int WSACleanup() {
    // A failed exchange reloads count, so two threads racing from 1 cannot take it below zero: one
    // brings it to 0, the other then sees 0 and fails.
    int count = gStartups.load();
    while (count > 0 && !gStartups.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0)
        return FailWith(WSANOTINITIALISED);
    return 0;
}

// The error shares the slot of GetLastError(), so another Windows call in between can overwrite
// it.
int WSAGetLastError() {
    return static_cast<int>(GetLastError());
}
void WSASetLastError(int error) {
    SetLastError(static_cast<DWORD>(error));
}
