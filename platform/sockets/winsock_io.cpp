// Sending, receiving and waiting. Blocking calls wait on poll() within the socket's time-out and end
// when the socket is closed.
#include "sockets/winsock_internal.h"

#include <cerrno>
#include <cstring>
#include <vector>

using namespace fw;

namespace {

// The MSG_ values of Windows need not equal the host's, so they travel as named fields. A bit
// other than these three fails the call rather than being dropped.
bool ReadFlags(int flags, bsd::IoFlags* io) {
    if (flags & ~(MSG_OOB | MSG_PEEK | MSG_DONTROUTE))
        return false;
    io->outOfBand = (flags & MSG_OOB) != 0;
    io->peek = (flags & MSG_PEEK) != 0;
    io->dontRoute = (flags & MSG_DONTROUTE) != 0;
    return true;
}

// Repeats a non-blocking receive until it gives something, the socket is closed or the time-out passes.
template <class Attempt> int ReceiveBlocking(SocketObject& object, Attempt&& attempt) {
    Deadline deadline(object.receiveTimeoutMs.load());
    for (;;) {
        if (object.closed.load())
            return FailWith(WSAEINTR);
        long n = attempt();
        // A shut-down descriptor reads as ended; a socket closed under the call reports the close.
        if (n >= 0 && !(n == 0 && object.closed.load()))
            return static_cast<int>(n);
        // A count gets here only as 0 on a closed socket, hence WSAEINTR. After a would-block,
        // WaitReady() turns the error into 0 to go round again, or into the code to fail with.
        int error = n >= 0 ? WSAEINTR : WsaFromErrno(static_cast<int>(-n));
        if (error == WSAEWOULDBLOCK)
            error = WaitReady(object, false, deadline);
        if (error != 0)
            return FailWith(error);
    }
}

// The socket of a send or receive whose arguments are sound; null with the error set otherwise.
std::shared_ptr<SocketObject> BeginTransfer(SOCKET s, const void* buffer, int length, int flags,
                                            bsd::IoFlags* io) {
    auto object = FindSocket(s);
    if (!object)
        return nullptr;
    if (!ReadFlags(flags, io) || length < 0) {
        WSASetLastError(WSAEINVAL);
        return nullptr;
    }
    // A null buffer is accepted when the length is 0, as nothing is then read or written through
    // it.
    if (!buffer && length > 0) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    return object;
}

} // namespace

int recv(SOCKET s, char* buffer, int length, int flags) {
    bsd::IoFlags io;
    auto object = BeginTransfer(s, buffer, length, flags, &io);
    if (!object)
        return SOCKET_ERROR;
    return ReceiveBlocking(
        *object, [&] { return bsd::Receive(object->Fd(), buffer, static_cast<size_t>(length), io); });
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    auto object = FindSocket(s);
    if (!object)
        return SOCKET_ERROR;
    bsd::IoFlags io;
    if (!ReadFlags(flags, &io) || length < 0)
        return FailWith(WSAEINVAL);
    // A wrong address buffer is refused before receiving, since a datagram taken off the queue
    // could not be put back.
    if ((!buffer && length > 0) ||
        (from && (!fromLength || *fromLength < static_cast<int>(sizeof(sockaddr_in)))))
        return FailWith(WSAEFAULT);
    const bool datagram = object->Kind() == bsd::Kind::Datagram;
    // With the full length asked for, n can exceed the buffer: a datagram of 100 bytes read into
    // room for 40 returns 100, which is how the cut is noticed below.
    io.fullLength = datagram;
    uint32_t address = 0;
    uint16_t port = 0;
    int n = ReceiveBlocking(*object, [&] {
        return bsd::ReceiveFrom(object->Fd(), buffer, static_cast<size_t>(length), io, &address, &port);
    });
    if (n == SOCKET_ERROR)
        return n;
    // The sender is filled in before the size test, so the caller learns it even when the call
    // ends with WSAEMSGSIZE.
    if (from) {
        sockaddr_in peer;
        std::memset(&peer, 0, sizeof(peer));
        peer.sin_family = AF_INET;
        peer.sin_addr.s_addr = address;
        peer.sin_port = port;
        std::memcpy(from, &peer, sizeof(peer));
        *fromLength = sizeof(peer);
    }
    // A datagram larger than the buffer fills it and is reported as too long, as on Windows.
    if (datagram && n > length)
        return FailWith(WSAEMSGSIZE);
    return n;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    bsd::IoFlags io;
    auto object = BeginTransfer(s, buffer, length, flags, &io);
    if (!object)
        return SOCKET_ERROR;
    // One deadline covers the whole buffer, not each piece of it.
    Deadline deadline(object->sendTimeoutMs.load());
    int sent = 0;
    // A blocking send takes the whole buffer unless the time-out passes first.
    for (;;) {
        if (object->closed.load())
            return FailWith(WSAEINTR);
        long n = bsd::Send(object->Fd(), buffer + sent, static_cast<size_t>(length - sent), io);
        // Of 10000 bytes the first try may take 6000; a blocking stream then goes on from offset
        // 6000 with the other 4000. A non-blocking socket returns the short count instead, and a
        // datagram is finished after one send.
        if (n >= 0) {
            sent += static_cast<int>(n);
            if (sent == length || object->nonBlocking.load() || object->Kind() == bsd::Kind::Datagram)
                return sent;
            continue;
        }
        int error = WsaFromErrno(static_cast<int>(-n));
        if (error == WSAEWOULDBLOCK)
            error = WaitReady(*object, true, deadline);
        // Bytes already taken cannot be called back, so their count is returned in place of the
        // error; a lasting error shows up at the next call.
        if (error != 0)
            return sent > 0 ? sent : FailWith(error);
    }
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
    if (!to)
        return send(s, buffer, length, flags);
    bsd::IoFlags io;
    auto object = BeginTransfer(s, buffer, length, flags, &io);
    if (!object)
        return SOCKET_ERROR;
    if (toLength < static_cast<int>(sizeof(sockaddr_in)))
        return FailWith(WSAEFAULT);
    // Copied out because the caller's sockaddr need not be aligned for a sockaddr_in.
    sockaddr_in target;
    std::memcpy(&target, to, sizeof(target));
    if (target.sin_family != AF_INET)
        return FailWith(WSAEAFNOSUPPORT);
    Deadline deadline(object->sendTimeoutMs.load());
    for (;;) {
        if (object->closed.load())
            return FailWith(WSAEINTR);
        long n = bsd::SendTo(object->Fd(), buffer, static_cast<size_t>(length), io, target.sin_addr.s_addr,
                             target.sin_port);
        if (n >= 0)
            return static_cast<int>(n);
        int error = WsaFromErrno(static_cast<int>(-n));
        if (error == WSAEWOULDBLOCK)
            error = WaitReady(*object, true, deadline);
        if (error != 0)
            return FailWith(error);
    }
}

namespace {

// One socket of a wait, with what is asked of it and the poll() entry it shares.
struct Watched {
    // The handle is what select() matches on, so a socket in several sets gets one entry.
    SOCKET socket;
    // Keeps the descriptor open while poll() uses it.
    std::shared_ptr<SocketObject> object;
    // An index, not a pointer, as the vector may move its elements while it grows.
    size_t entry;
};

// Polls the objects' descriptors; WSAEINTR when one of them is closed during the wait.
int PollObjects(std::vector<Watched>& watched, std::vector<bsd::PollEntry>& entries, int timeoutMs) {
    // The closed flags are read before the result: a close during the wait can make its descriptor
    // look ready, and the call must report WSAEINTR even if other sockets are ready.
    int ready = bsd::Poll(entries, timeoutMs);
    for (const Watched& item : watched)
        if (item.object->closed.load())
            return FailWith(WSAEINTR);
    if (ready < 0)
        return FailWith(WsaFromErrno(-ready));
    return ready;
}

int TimeoutMs(const timeval* timeout) {
    if (!timeout)
        return -1;
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
        return 0;
    // Microseconds round up so that a short wait does not become a mere glance: 1 s and 1500 us
    // give 1002 ms, and 1 us gives 1. The sum is done in 64 bits and capped at the largest int.
    long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

} // namespace

// The first argument is ignored, as an fd_set here is a counted array of handles. The first pass
// gathers the sockets, the second cuts each set down to those that are ready, so the sets are left
// as they were when a call fails.
int select(int, fd_set* readFds, fd_set* writeFds, fd_set* exceptFds, const timeval* timeout) {
    if (!SocketsStarted())
        return FailWith(WSANOTINITIALISED);
    fd_set* sets[3] = {readFds, writeFds, exceptFds};
    std::vector<Watched> watched;
    std::vector<bsd::PollEntry> entries;
    for (int which = 0; which < 3; ++which) {
        if (!sets[which])
            continue;
        if (sets[which]->fd_count > FD_SETSIZE)
            return FailWith(WSAEINVAL);
        for (u_int i = 0; i < sets[which]->fd_count; ++i) {
            SOCKET s = sets[which]->fd_array[i];
            size_t entry = entries.size();
            // A socket already seen gives back its entry; otherwise entry stays at entries.size(),
            // the place where the new one goes.
            for (const Watched& item : watched)
                if (item.socket == s)
                    entry = item.entry;
            if (entry == entries.size()) {
                auto object = FindSocket(s);
                if (!object)
                    return SOCKET_ERROR;
                entries.push_back({object->Fd(), false, false, false});
                watched.push_back({s, object, entry});
            }
            entries[entry].read |= which == 0;
            entries[entry].write |= which == 1;
            entries[entry].priority |= which == 2;
        }
    }
    // Windows refuses a wait on no socket at all.
    if (entries.empty())
        return FailWith(WSAEINVAL);
    int ready = PollObjects(watched, entries, TimeoutMs(timeout));
    if (ready < 0)
        return ready;
    int total = 0;
    for (int which = 0; which < 3; ++which) {
        fd_set* set = sets[which];
        if (!set)
            continue;
        u_int kept = 0;
        for (u_int i = 0; i < set->fd_count; ++i) {
            // Not null after the search, as the first pass put each handle of each set into
            // watched.
            const bsd::PollEntry* entry = nullptr;
            for (const Watched& item : watched)
                if (item.socket == set->fd_array[i])
                    entry = &entries[item.entry];
            // A hang-up counts as readable so that the caller reads and finds the end. A failure
            // shows in whichever set holds the socket, so a refused connect ends a wait for
            // writing too.
            bool hit = which == 0   ? entry->readable || entry->hungUp || entry->failed
                       : which == 1 ? entry->writable || entry->failed
                                    : entry->urgent || entry->failed;
            // Packs in place, kept never running ahead of i: {5, 7, 9} with 7 and 9 ready becomes
            // {7, 9} with a count of 2.
            if (hit)
                set->fd_array[kept++] = set->fd_array[i];
        }
        set->fd_count = kept;
        total += static_cast<int>(kept);
    }
    return total;
}

int WSAPoll(LPWSAPOLLFD fds, ULONG count, INT timeout) {
    if (!SocketsStarted())
        return FailWith(WSANOTINITIALISED);
    if (!fds && count > 0)
        return FailWith(WSAEFAULT);
    std::vector<Watched> watched;
    std::vector<bsd::PollEntry> entries;
    std::vector<long> entryOf(count, -1);
    for (ULONG i = 0; i < count; ++i) {
        fds[i].revents = 0;
        // Looked up in the table directly, as a dead handle is a result for its own slot here, not
        // an error of the call.
        auto object = SocketTable().Find(static_cast<uint64_t>(fds[i].fd));
        if (!object) {
            fds[i].revents = POLLNVAL;
            continue;
        }
        entryOf[i] = static_cast<long>(entries.size());
        entries.push_back({object->Fd(), (fds[i].events & (POLLRDNORM | POLLRDBAND)) != 0,
                           (fds[i].events & (POLLWRNORM | POLLWRBAND)) != 0, (fds[i].events & POLLPRI) != 0});
        watched.push_back({fds[i].fd, object, entries.size() - 1});
    }
    // A dead handle is already something to report, so the others are polled without waiting.
    bool invalid = entries.size() < count;
    int ready = PollObjects(watched, entries, invalid ? 0 : timeout);
    if (ready < 0)
        return ready;
    int total = 0;
    for (ULONG i = 0; i < count; ++i) {
        if (entryOf[i] >= 0) {
            const bsd::PollEntry& entry = entries[static_cast<size_t>(entryOf[i])];
            // Read, write and priority bits are given only as far as they were asked for, while
            // POLLERR and POLLHUP come unasked.
            SHORT got = 0;
            if (entry.readable)
                got |= fds[i].events & (POLLRDNORM | POLLRDBAND);
            if (entry.writable)
                got |= fds[i].events & (POLLWRNORM | POLLWRBAND);
            if (entry.urgent)
                got |= fds[i].events & POLLPRI;
            if (entry.failed)
                got |= POLLERR;
            if (entry.hungUp)
                got |= POLLHUP;
            fds[i].revents = got;
        }
        // Counts slots, not bits, and includes those marked POLLNVAL.
        if (fds[i].revents)
            ++total;
    }
    return total;
}
