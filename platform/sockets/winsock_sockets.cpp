// Making, naming, connecting, configuring and closing sockets.
#include "sockets/winsock_internal.h"

#include <cerrno>
#include <cstring>

using namespace fw;

namespace {

// The least room an address argument must have, and the length written back with a result.
constexpr int kAddressLength = static_cast<int>(sizeof(sockaddr_in));

// The table shares ownership: the object lives until it is removed from there and the last running
// call lets go of it.
SOCKET Register(std::shared_ptr<SocketObject> object) {
    return static_cast<SOCKET>(SocketTable().Insert(object));
}

// Reads an IPv4 address given as a sockaddr; a WSA code on failure.
int ReadAddress(const sockaddr* name, int length, uint32_t* address, uint16_t* port) {
    if (!name || length < kAddressLength)
        return WSAEFAULT;
    sockaddr_in in;
    std::memcpy(&in, name, sizeof(in));
    // The outputs are set only on success, so callers must test the result before using them.
    if (in.sin_family != AF_INET)
        return WSAEAFNOSUPPORT;
    *address = in.sin_addr.s_addr;
    *port = in.sin_port;
    return 0;
}

// Unlike ReadAddress(), this sets the thread's error itself and returns SOCKET_ERROR, so a caller
// can return its result directly.
int WriteAddress(uint32_t address, uint16_t port, sockaddr* name, int* length) {
    if (!name || !length || *length < kAddressLength)
        return FailWith(WSAEFAULT);
    sockaddr_in out;
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = port;
    out.sin_addr.s_addr = address;
    std::memcpy(name, &out, sizeof(out));
    *length = kAddressLength;
    return 0;
}

// Covers the options that are one plain number. Linger, the time-outs and the read-only ones have
// their own branches in setsockopt() and getsockopt(), which must come before this lookup because
// it answers false for them.
bool SocketOption(int level, int name, bsd::Option* option) {
    if (level == IPPROTO_TCP && name == TCP_NODELAY) {
        *option = bsd::Option::NoDelay;
        return true;
    }
    if (level != SOL_SOCKET)
        return false;
    switch (name) {
    case SO_REUSEADDR:
        *option = bsd::Option::ReuseAddress;
        return true;
    case SO_KEEPALIVE:
        *option = bsd::Option::KeepAlive;
        return true;
    case SO_BROADCAST:
        *option = bsd::Option::Broadcast;
        return true;
    case SO_DONTROUTE:
        *option = bsd::Option::DontRoute;
        return true;
    case SO_OOBINLINE:
        *option = bsd::Option::OobInline;
        return true;
    case SO_SNDBUF:
        *option = bsd::Option::SendBuffer;
        return true;
    case SO_RCVBUF:
        *option = bsd::Option::ReceiveBuffer;
        return true;
    default:
        return false;
    }
}

} // namespace

SOCKET socket(int af, int type, int protocol) {
    if (!SocketsStarted()) {
        WSASetLastError(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (af != AF_INET) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    bsd::Kind kind;
    if (type == SOCK_STREAM && (protocol == 0 || protocol == IPPROTO_TCP))
        kind = bsd::Kind::Stream;
    else if (type == SOCK_DGRAM && (protocol == 0 || protocol == IPPROTO_UDP))
        kind = bsd::Kind::Datagram;
    else {
        // A known type with the wrong protocol, such as SOCK_STREAM with IPPROTO_UDP, gives
        // WSAEPROTONOSUPPORT; another type, such as SOCK_RAW, gives WSAESOCKTNOSUPPORT.
        WSASetLastError(type == SOCK_STREAM || type == SOCK_DGRAM ? WSAEPROTONOSUPPORT : WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    int fd = bsd::OpenSocket(kind, protocol);
    if (fd < 0) {
        WSASetLastError(WsaFromErrno(-fd));
        return INVALID_SOCKET;
    }
    // From here the object owns the descriptor and closes it in its destructor. The socket starts
    // out blocking for the caller, though the descriptor itself never blocks.
    return Register(std::make_shared<SocketObject>(fd, kind));
}

int bind(SOCKET s, const sockaddr* name, int nameLength) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    uint32_t address;
    uint16_t port;
    if (int error = ReadAddress(name, nameLength, &address, &port))
        return FailWith(error);
    // The broadcast address is no local address, so an unreadable address text fails here, as on Windows.
    if (address == INADDR_BROADCAST)
        return FailWith(WSAEADDRNOTAVAIL);
    // A listening port must be free again right after its server stops, as on Windows.
    int result = bsd::Bind(object->Fd(), address, port, object->Kind() == bsd::Kind::Stream);
    return result < 0 ? FailWith(WsaFromErrno(-result)) : 0;
}

int listen(SOCKET s, int backlog) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    if (object->Kind() != bsd::Kind::Stream)
        return FailWith(WSAEOPNOTSUPP);
    int result = bsd::Listen(object->Fd(), backlog);
    if (result < 0)
        return FailWith(WsaFromErrno(-result));
    object->listening.store(true);
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
    auto object = FindSocket(s);
    if (!object)
        return INVALID_SOCKET;
    // Checked before a connection is taken, because a failure after that would drop the peer's
    // connection.
    if (address && (!addressLength || *addressLength < kAddressLength)) {
        WSASetLastError(WSAEFAULT);
        return INVALID_SOCKET;
    }
    // The receive time-out is not applied here: a blocking accept waits until a peer comes or the
    // socket is closed.
    Deadline never(0);
    for (;;) {
        uint32_t peer = 0;
        uint16_t port = 0;
        int fd = bsd::Accept(object->Fd(), &peer, &port);
        if (fd >= 0) {
            auto client = std::make_shared<SocketObject>(fd, bsd::Kind::Stream);
            // An accepted socket has the listening socket's properties.
            client->nonBlocking.store(object->nonBlocking.load());
            client->receiveTimeoutMs.store(object->receiveTimeoutMs.load());
            client->sendTimeoutMs.store(object->sendTimeoutMs.load());
            if (address)
                WriteAddress(peer, port, address, addressLength);
            return Register(client);
        }
        // closesocket() shuts the listener down, and the errno that follows is replaced with
        // WSAEINTR. On an open listener, a peer that gave up while queued (ECONNABORTED) is
        // skipped and the next one tried, so the caller does not see it.
        int error = object->closed.load() ? WSAEINTR : WsaFromErrno(-fd);
        if (error == WSAEWOULDBLOCK)
            error = WaitReady(*object, false, never);
        else if (-fd == ECONNABORTED)
            continue;
        if (error != 0) {
            WSASetLastError(error);
            return INVALID_SOCKET;
        }
    }
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    uint32_t address;
    uint16_t port;
    if (int error = ReadAddress(name, nameLength, &address, &port))
        return FailWith(error);
    int result = bsd::Connect(object->Fd(), address, port);
    if (result == 0)
        return 0;
    // EINPROGRESS means the handshake has started. A non-blocking caller gets it as WSAEWOULDBLOCK
    // and can wait with select(); a blocking one waits below.
    if (result != -EINPROGRESS || object->nonBlocking.load())
        return FailWith(WsaFromErrno(-result));
    Deadline never(0);
    for (;;) {
        int error = WaitReady(*object, true, never);
        if (error != 0)
            return FailWith(error);
        // A 0 from WaitReady() only says to look again, so a poll without waiting confirms that
        // the descriptor is ready before the outcome is read.
        std::vector<bsd::PollEntry> entries{{object->Fd(), false, true, false}};
        if (bsd::Poll(entries, 0) > 0)
            break;
    }
    // Writable means only that the connect has ended, well or not; the pending error tells which,
    // for example ECONNREFUSED, returned as WSAECONNREFUSED.
    int pending = 0;
    bsd::PendingError(object->Fd(), &pending);
    return pending ? FailWith(WsaFromErrno(pending)) : 0;
}

int shutdown(SOCKET s, int how) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    bsd::Direction direction;
    switch (how) {
    case SD_RECEIVE:
        direction = bsd::Direction::Receive;
        break;
    case SD_SEND:
        direction = bsd::Direction::Send;
        break;
    case SD_BOTH:
        direction = bsd::Direction::Both;
        break;
    default:
        return FailWith(WSAEINVAL);
    }
    int result = bsd::Shutdown(object->Fd(), direction);
    return result < 0 ? FailWith(WsaFromErrno(-result)) : 0;
}

int closesocket(SOCKET s) {
    if (!SocketsStarted())
        return FailWith(WSANOTINITIALISED);
    // Taken out of the table first, so that new calls no longer find the object while the old ones
    // finish.
    std::shared_ptr<SocketObject> object = SocketTable().Remove(static_cast<uint64_t>(s));
    if (!object)
        return FailWith(WSAENOTSOCK);
    // Wake every call blocked on it; the descriptor closes when the last of them lets go.
    object->closed.store(true);
    // After the flag, not before: a woken thread tests closed, and would otherwise take the
    // shutdown for the peer's end of stream. The result is ignored, as the handle is gone in
    // either case.
    bsd::Shutdown(object->Fd(), bsd::Direction::Both);
    return 0;
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    if (!argument)
        return FailWith(WSAEFAULT);
    if (command == FIONBIO) {
        // Only the emulated mode changes; the descriptor is non-blocking throughout. WaitReady()
        // reads the flag on each round, so a call already waiting sees it at its next round.
        object->nonBlocking.store(*argument != 0);
        return 0;
    }
    if (command == FIONREAD) {
        int count = 0;
        int result = bsd::BytesQueued(object->Fd(), &count);
        if (result < 0)
            return FailWith(WsaFromErrno(-result));
        *argument = static_cast<u_long>(count < 0 ? 0 : count);
        return 0;
    }
    return FailWith(WSAEINVAL);
}

int setsockopt(SOCKET s, int level, int name, const char* value, int valueLength) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    if (!value)
        return FailWith(WSAEFAULT);
    if (level == SOL_SOCKET && (name == SO_SNDTIMEO || name == SO_RCVTIMEO)) {
        // Windows gives these in milliseconds, as a DWORD.
        if (valueLength < static_cast<int>(sizeof(DWORD)))
            return FailWith(WSAEFAULT);
        // Kept for the Deadline of later calls and not handed to the descriptor, where it would
        // have no effect on calls that do not block. A value of 0 means no limit.
        DWORD ms;
        std::memcpy(&ms, value, sizeof(ms));
        (name == SO_SNDTIMEO ? object->sendTimeoutMs : object->receiveTimeoutMs).store(ms);
        return 0;
    }
    if (level == SOL_SOCKET && name == SO_LINGER) {
        if (valueLength < static_cast<int>(sizeof(linger)))
            return FailWith(WSAEFAULT);
        linger setting;
        std::memcpy(&setting, value, sizeof(setting));
        int result = bsd::SetLinger(object->Fd(), setting.l_onoff != 0, setting.l_linger);
        return result < 0 ? FailWith(WsaFromErrno(-result)) : 0;
    }
    bsd::Option option;
    if (!SocketOption(level, name, &option))
        return FailWith(WSAENOPROTOOPT);
    // Some callers pass a flag as a single byte, so a length of 1 to 3 reads just the first one:
    // the byte 0x80 gives 128, not -128. From 4 bytes on, an int is read.
    int number = 0;
    if (valueLength >= static_cast<int>(sizeof(int)))
        std::memcpy(&number, value, sizeof(number));
    else if (valueLength >= 1)
        number = static_cast<unsigned char>(value[0]);
    else
        return FailWith(WSAEFAULT);
    int result = bsd::SetOption(object->Fd(), option, number);
    return result < 0 ? FailWith(WsaFromErrno(-result)) : 0;
}

int getsockopt(SOCKET s, int level, int name, char* value, int* valueLength) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    if (!value || !valueLength)
        return FailWith(WSAEFAULT);
    // Writes four bytes and the length, or nothing at all when the room is too small.
    auto putNumber = [&](uint32_t number) {
        if (*valueLength < static_cast<int>(sizeof(number)))
            return FailWith(WSAEFAULT);
        std::memcpy(value, &number, sizeof(number));
        *valueLength = sizeof(number);
        return 0;
    };
    if (level == SOL_SOCKET) {
        // These are answered from the object or by a special query; names not listed go on to the
        // lookup of plain options.
        switch (name) {
        case SO_SNDTIMEO:
            return putNumber(object->sendTimeoutMs.load());
        case SO_RCVTIMEO:
            return putNumber(object->receiveTimeoutMs.load());
        case SO_TYPE:
            return putNumber(object->Kind() == bsd::Kind::Stream ? SOCK_STREAM : SOCK_DGRAM);
        case SO_ACCEPTCONN:
            return putNumber(object->listening.load() ? 1 : 0);
        case SO_ERROR: {
            int pending = 0;
            bsd::PendingError(object->Fd(), &pending);
            // Translated, so the caller gets a WSA code and not the host's errno. 0 must not go
            // through WsaFromErrno(), whose default would turn it into WSAEINVAL.
            return putNumber(pending ? static_cast<uint32_t>(WsaFromErrno(pending)) : 0);
        }
        case SO_LINGER: {
            // Needs its own copy, as the answer is a struct of two 16-bit fields and not one
            // number.
            if (*valueLength < static_cast<int>(sizeof(linger)))
                return FailWith(WSAEFAULT);
            bool on = false;
            int seconds = 0;
            bsd::GetLinger(object->Fd(), &on, &seconds);
            linger setting{static_cast<u_short>(on ? 1 : 0), static_cast<u_short>(seconds)};
            std::memcpy(value, &setting, sizeof(setting));
            *valueLength = sizeof(setting);
            return 0;
        }
        default:
            break;
        }
    }
    bsd::Option option;
    if (!SocketOption(level, name, &option))
        return FailWith(WSAENOPROTOOPT);
    int number = 0;
    int result = bsd::GetOption(object->Fd(), option, &number);
    if (result < 0)
        return FailWith(WsaFromErrno(-result));
    return putNumber(static_cast<uint32_t>(number));
}

namespace {

// Shared by getsockname() and getpeername(), which differ only in the query passed in. The query
// runs before the buffer is checked, so a failing query reports its own error even when name is
// null.
int NameOf(SOCKET s, sockaddr* name, int* nameLength, int (*query)(int, uint32_t*, uint16_t*)) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    uint32_t address = 0;
    uint16_t port = 0;
    int result = query(object->Fd(), &address, &port);
    return result < 0 ? FailWith(WsaFromErrno(-result)) : WriteAddress(address, port, name, nameLength);
}

} // namespace

int getsockname(SOCKET s, sockaddr* name, int* nameLength) {
    return NameOf(s, name, nameLength, bsd::LocalName);
}

int getpeername(SOCKET s, sockaddr* name, int* nameLength) {
    return NameOf(s, name, nameLength, bsd::PeerName);
}
