// The send side of CSocketManager: every client has a backlog of its own, which a few send threads
// empty, so no client's pace sets another's.
#include "utilities/CSocketManager.h"

#include "utilities/SocketOutput.h"

#include <process.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <new>

namespace LumicUtilities {

namespace {

// SendToAll sends on the calling thread to at most this many clients: for more, the sends cost the
// caller more than handing them over.
constexpr size_t kCallerSendClients = 4;
constexpr DWORD kFailedWaitPauseMs = 10;
// A send thread gives each of its clients this much at a time.
constexpr size_t kSendSliceBytes = 64 << 10;
// A caller waiting for the pace looks at the stop flag this often (an owner may set it directly).
constexpr auto kPaceLookInterval = std::chrono::milliseconds(20);

uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// What the client takes at once: the count sent, or -1 when its connection failed.
long SendNow(SOCKET s, const char* bytes, int length) {
    long sent = 0;
    while (sent < length) {
        const int n = send(s, bytes + sent, static_cast<int>(length - sent), 0);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            break;
        return -1;
    }
    return sent;
}

std::string PeerName(SOCKET s) {
    sockaddr_in peer{};
    int length = sizeof(peer);
    if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return "an unknown peer";
    const auto* a = reinterpret_cast<const unsigned char*>(&peer.sin_addr.s_addr);
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", a[0], a[1], a[2], a[3], ntohs(peer.sin_port));
    return text;
}

} // namespace

bool CSocketManager::SendToAll(const void* data, int length) {
    return Send(nullptr, data, length);
}

bool CSocketManager::SendTo(const std::vector<SOCKET>& sockets, const void* data, int length) {
    return Send(&sockets, data, length);
}

std::shared_ptr<SocketOutput> CSocketManager::TrackOutput(SOCKET s) {
    std::string peer = PeerName(s);
    std::lock_guard<std::mutex> lock(m_sendLock);
    auto output = std::make_shared<SocketOutput>(s, std::move(peer), m_sendNextSerial++);
    const size_t before = SendThreadsWanted();
    m_sendOutputs.push_back(output);
    if (SendThreadsWanted() != before)
        RebalanceSendThreads();
    return output;
}

void CSocketManager::ForgetOutput(const std::shared_ptr<SocketOutput>& output) {
    if (!output)
        return;
    std::lock_guard<std::mutex> lock(m_sendLock);
    output->Abandon();
    NotifyPace();
    const size_t before = SendThreadsWanted();
    m_sendOutputs.erase(std::remove(m_sendOutputs.begin(), m_sendOutputs.end(), output), m_sendOutputs.end());
    if (SendThreadsWanted() != before)
        RebalanceSendThreads();
}

size_t CSocketManager::SendThreadsWanted() const {
    return std::clamp<size_t>(m_sendOutputs.size() / kClientsPerSendThread, 1, kMaxSendThreads);
}

void CSocketManager::RebalanceSendThreads() {
    // Clients move to other threads: each looks again at which are its own.
    if (m_sendThreads.empty())
        return;
    EnsureSendThreads();
    for (const auto& thread : m_sendThreads)
        thread->Wake();
}

bool CSocketManager::EnsureSendThreads() {
    while (m_sendThreads.size() < SendThreadsWanted()) {
        if (m_stopFlag.load())
            return false;
        auto thread = std::make_unique<SocketSendThread>();
        thread->manager = this;
        thread->index = static_cast<int>(m_sendThreads.size());
        if (!thread->wake.Open())
            return false;
        thread->handle =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SendThreadEntry, thread.get(), 0, nullptr));
        if (!thread->handle)
            return false;
        m_sendThreads.push_back(std::move(thread));
    }
    return true;
}

void CSocketManager::WakeSender(SocketOutput& output) {
    if (!EnsureSendThreads() && m_sendThreads.empty()) {
        // Nothing would ever send its backlog: it is let go instead of being left with a gap.
        Drop(output);
        return;
    }
    const size_t wanted = std::min(SendThreadsWanted(), m_sendThreads.size());
    m_sendThreads[output.serial % wanted]->Wake();
}

void CSocketManager::Drop(SocketOutput& output) {
    output.Abandon();
    // Its connection is ended: the receive thread sees that, closes it and reports Disconnected.
    shutdown(output.socket, SD_BOTH);
    NotifyPace();
}

void CSocketManager::NotifyPace() {
    if (!m_sendPaceWaiting)
        return;
    m_sendPaceWaiting = false;
    m_sendProgress.notify_all();
}

bool CSocketManager::WaitForPace(std::unique_lock<std::mutex>& lock,
                                 std::vector<std::shared_ptr<SocketOutput>>& targets) {
    for (;;) {
        if (m_stopFlag.load())
            return false;
        targets.erase(std::remove_if(targets.begin(), targets.end(), [](const auto& t) { return t->gone; }),
                      targets.end());
        size_t least = SIZE_MAX;
        for (const auto& t : targets)
            least = std::min(least, t->backlog);
        // A lone client takes each buffer before the next, as fast as it reads: nothing is copied for it
        // while it keeps up, and the caller reads its next chunk while the rest of one goes out.
        const size_t pace = targets.size() == 1 ? 0 : kPaceBytes;
        if (targets.empty() || least <= pace)
            return true;
        // The fastest client's send thread wakes this wait when it is back below the pace, or gone.
        m_sendPaceWaiting = true;
        m_sendProgress.wait_for(lock, kPaceLookInterval);
    }
}

bool CSocketManager::Send(const std::vector<SOCKET>* sockets, const void* data, int length) {
    if (!data || length <= 0)
        return !m_stopFlag.load();
    const char* bytes = static_cast<const char*>(data);
    std::vector<std::string> dropped;
    bool taken = false;
    bool wakeReceiver = false;
    {
        std::lock_guard<std::mutex> caller(m_callerLock);
        std::vector<std::shared_ptr<SocketOutput>>& targets = m_callerTargets;
        targets.clear();
        std::unique_lock<std::mutex> lock(m_sendLock);
        for (const auto& output : m_sendOutputs)
            if (!output->gone &&
                (!sockets || std::find(sockets->begin(), sockets->end(), output->socket) != sockets->end()))
                targets.push_back(output);
        if (targets.empty())
            return !m_stopFlag.load();
        if (!WaitForPace(lock, targets)) {
            // Cut off by a stop: the clients it was for would have a gap, should the owner carry on.
            for (const auto& t : targets)
                Drop(*t);
            lock.unlock();
            m_receiverWake.Wake();
            return false;
        }
        // A client more than a backlog behind the fastest would hold it: it is let go.
        size_t least = SIZE_MAX;
        for (const auto& t : targets)
            least = std::min(least, t->backlog);
        for (const auto& t : targets)
            if (t->blocked && t->backlog - least > kBacklogBytes) {
                dropped.push_back(t->peer);
                Drop(*t);
            }
        wakeReceiver = !dropped.empty();
        const bool sendHere = targets.size() - dropped.size() <= kCallerSendClients;
        std::shared_ptr<const std::vector<char>> chunk;
        for (const auto& t : targets) {
            if (t->gone)
                continue;
            long from = 0;
            // Nothing else sends to a client with an empty backlog and no send thread.
            if (sendHere && t->pieces.empty() && t->owner < 0) {
                lock.unlock();
                from = SendNow(t->socket, bytes, length);
                lock.lock();
                if (t->gone)
                    continue;
                if (from < 0) {
                    // The receive thread sees the failed connection and reports it.
                    t->Abandon();
                    continue;
                }
                taken = true;
                t->blocked = from < length;
                if (!t->blocked)
                    continue;
            }
            if (!chunk) {
                try {
                    chunk = std::make_shared<const std::vector<char>>(bytes, bytes + length);
                } catch (const std::bad_alloc&) {
                    // It would miss this buffer: it is closed instead, and sees the end of its stream.
                    Drop(*t);
                    wakeReceiver = true;
                    continue;
                }
            }
            if (t->pieces.empty())
                t->lastProgress = NowMs();
            t->Append(chunk, static_cast<size_t>(from));
            taken = true;
            if (t->owner < 0)
                WakeSender(*t);
        }
    }
    if (wakeReceiver)
        m_receiverWake.Wake();
    for (const std::string& peer : dropped)
        Notice(1, "client " + peer + " fell too far behind and was dropped");
    return taken;
}

unsigned __stdcall CSocketManager::SendThreadEntry(void* thread) {
    SocketSendThread* self = static_cast<SocketSendThread*>(thread);
    self->manager->SendThreadLoop(*self);
    return 0;
}

CSocketManager::FlushResult CSocketManager::Flush(SocketOutput& output, uint64_t& deadline) {
    std::unique_lock<std::mutex> lock(m_sendLock);
    if (output.gone || output.pieces.empty()) {
        output.owner = -1;
        return output.gone ? FlushResult::Gone : FlushResult::Empty;
    }
    // Its own reference: a close meanwhile frees the backlog, not what is being sent.
    const SocketOutput::Piece piece = output.pieces.front();
    lock.unlock();
    const size_t size = std::min(piece.chunk->size() - piece.offset, kSendSliceBytes);
    const int n = send(output.socket, piece.chunk->data() + piece.offset, static_cast<int>(size), 0);
    const int error = n == SOCKET_ERROR ? WSAGetLastError() : 0;
    lock.lock();
    if (output.gone) {
        output.owner = -1;
        return FlushResult::Gone;
    }
    if (n > 0) {
        output.Advance(static_cast<size_t>(n));
        output.lastProgress = NowMs();
        output.blocked = false;
        if (output.backlog <= kPaceBytes)
            NotifyPace();
        return FlushResult::Sent;
    }
    if (error == WSAEWOULDBLOCK) {
        output.blocked = true;
        if (NowMs() - output.lastProgress < kSendTimeoutMs) {
            deadline = std::min<uint64_t>(deadline, output.lastProgress + kSendTimeoutMs);
            return FlushResult::Blocked;
        }
        // It took nothing for the send time-out: disconnected rather than left with a gap.
        Drop(output);
    } else {
        // A failed connection: the receive thread sees it and reports it.
        output.Abandon();
        NotifyPace();
    }
    output.owner = -1;
    return FlushResult::Dropped;
}

void CSocketManager::SendThreadLoop(SocketSendThread& self) {
    std::vector<std::shared_ptr<SocketOutput>> mine;
    std::vector<WSAPOLLFD> waiting;
    while (!self.exit.load()) {
        try {
            self.wakePending.store(false);
            self.wake.Drain();
            {
                std::lock_guard<std::mutex> lock(m_sendLock);
                const size_t wanted = SendThreadsWanted();
                for (const auto& output : m_sendOutputs)
                    if (output->owner < 0 && !output->gone && !output->pieces.empty() &&
                        output->serial % wanted == static_cast<size_t>(self.index)) {
                        mine.push_back(output);
                        output->owner = self.index;
                    }
            }
            // A slice to each client in turn, so that clients that read alike stay alike; until every
            // one is blocked or done, or more work came in.
            uint64_t deadline = UINT64_MAX;
            bool progress = true;
            bool dropped = false;
            while (progress && !self.wakePending.load() && !self.exit.load()) {
                progress = false;
                deadline = UINT64_MAX;
                waiting.clear();
                waiting.push_back(WSAPOLLFD{self.wake.Socket(), POLLRDNORM, 0});
                for (size_t i = 0; i < mine.size();) {
                    const FlushResult result = Flush(*mine[i], deadline);
                    if (result == FlushResult::Sent || result == FlushResult::Blocked) {
                        if (result == FlushResult::Blocked)
                            waiting.push_back(WSAPOLLFD{mine[i]->socket, POLLWRNORM, 0});
                        progress = progress || result == FlushResult::Sent;
                        ++i;
                        continue;
                    }
                    dropped = dropped || result == FlushResult::Dropped;
                    mine[i] = mine.back();
                    mine.pop_back();
                }
            }
            if (dropped)
                m_receiverWake.Wake();
            if (progress)
                continue;
            int timeout = -1;
            if (deadline != UINT64_MAX) {
                const uint64_t now = NowMs();
                timeout = static_cast<int>(std::min<uint64_t>(deadline > now ? deadline - now : 0, INT_MAX));
            }
            // A closed client's socket ends the wait at once; the next pass lets it go.
            if (WSAPoll(waiting.data(), static_cast<ULONG>(waiting.size()), timeout) == SOCKET_ERROR &&
                WSAGetLastError() != WSAEINTR)
                Sleep(kFailedWaitPauseMs);
        } catch (...) {
            // A failed allocation: the clients this thread has are cut short, so they are closed and
            // see the end of their stream rather than a gap.
            std::lock_guard<std::mutex> lock(m_sendLock);
            for (const auto& output : mine) {
                Drop(*output);
                output->owner = -1;
            }
            mine.clear();
            m_receiverWake.Wake();
            Sleep(kFailedWaitPauseMs);
        }
    }
    std::lock_guard<std::mutex> lock(m_sendLock);
    for (const auto& output : mine)
        output->owner = -1;
}

void CSocketManager::EndSendThreads() {
    std::vector<std::unique_ptr<SocketSendThread>> threads;
    {
        std::lock_guard<std::mutex> lock(m_sendLock);
        // A caller waiting for a client sees the stop flag now.
        m_sendPaceWaiting = false;
        m_sendProgress.notify_all();
        threads.swap(m_sendThreads);
    }
    for (const auto& thread : threads) {
        thread->exit.store(true);
        thread->wake.Wake();
        WaitForSingleObject(thread->handle, INFINITE);
        CloseHandle(thread->handle);
    }
}

} // namespace LumicUtilities
