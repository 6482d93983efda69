// The callers' half of CSocketManager's send side: every client has its own place in one stream of
// buffers, so a buffer costs the caller the same for one client or hundreds; a few clients are sent to
// on the calling thread.
#include "utilities/CSocketManager.h"

#include "utilities/SocketOutput.h"
#include "utilities/SocketSendSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

namespace LumicUtilities {

namespace {

// SendToAll sends on the calling thread to at most this many clients: for more, the sends cost the
// caller more than handing them over.
constexpr size_t kCallerSendClients = 4;
// A caller waiting for the pace looks at the stop flag this often (an owner may set it directly).
constexpr auto kPaceLookInterval = std::chrono::milliseconds(20);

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
    // It starts with what comes next.
    auto output = std::make_shared<SocketOutput>(s, std::move(peer), m_sendNextSerial++, m_sendTail);
    m_sendOutputs.push_back(output);
    if (!m_sendThreads.empty()) {
        SocketSendThread& thread = *m_sendThreads[output->serial % m_sendThreads.size()];
        try {
            thread.clients.push_back(output);
        } catch (const std::bad_alloc&) {
            m_sendOutputs.pop_back();
            throw;
        }
        output->thread = thread.index;
        ++m_sendGeneration;
    }
    ++m_sendLive;
    m_sendFastest = m_sendTail;
    return output;
}

void CSocketManager::ForgetOutput(const std::shared_ptr<SocketOutput>& output) {
    if (!output)
        return;
    std::lock_guard<std::mutex> lock(m_sendLock);
    Leave(*output);
    NotifyPace();
    m_sendOutputs.erase(std::remove(m_sendOutputs.begin(), m_sendOutputs.end(), output), m_sendOutputs.end());
    if (output->thread >= 0 && static_cast<size_t>(output->thread) < m_sendThreads.size()) {
        auto& clients = m_sendThreads[static_cast<size_t>(output->thread)]->clients;
        clients.erase(std::remove(clients.begin(), clients.end(), output), clients.end());
        ++m_sendGeneration;
    }
    output->thread = -1;
}

void CSocketManager::Leave(SocketOutput& output) {
    if (output.gone)
        return;
    output.gone = true;
    --m_sendLive;
    ReleaseOwed(output, UINT64_MAX);
    if (output.position >= m_sendFastest) {
        uint64_t furthest = 0;
        for (const auto& other : m_sendOutputs)
            if (!other->gone)
                furthest = std::max(furthest, other->position);
        m_sendFastest = furthest;
    }
}

void CSocketManager::ReleaseOwed(const SocketOutput& output, uint64_t to) {
    for (auto it = FirstEndingAfter(m_sendLog, output.position); it != m_sendLog.end() && (*it)->End() <= to;
         ++it)
        if ((*it)->For(output.socket) && (*it)->owing > 0)
            --(*it)->owing;
    while (!m_sendLog.empty() && m_sendLog.front()->owing == 0)
        m_sendLog.pop_front();
}

bool CSocketManager::DropIfFarBehind(SocketOutput& output, uint64_t furthest, SendPass& pass) {
    if (!output.blocked || furthest - output.position <= kBacklogBytes)
        return false;
    pass.dropped.push_back(output.peer);
    Drop(output);
    pass.ended = true;
    return true;
}

void CSocketManager::Drop(SocketOutput& output) {
    Leave(output);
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
                                 std::vector<std::shared_ptr<SocketOutput>>* targets) {
    for (;;) {
        if (m_stopFlag.load())
            return false;
        size_t count = m_sendLive;
        uint64_t furthest = m_sendFastest;
        if (targets) {
            targets->erase(
                std::remove_if(targets->begin(), targets->end(), [](const auto& t) { return t->gone; }),
                targets->end());
            count = targets->size();
            furthest = 0;
            for (const auto& t : *targets)
                furthest = std::max(furthest, t->position);
        }
        // A lone client takes each buffer before the next, as fast as it reads: nothing is copied for it
        // while it keeps up, and the caller reads its next chunk while the rest of one goes out.
        const uint64_t pace = count == 1 ? 0 : kPaceBytes;
        if (count == 0 || m_sendTail - furthest <= pace)
            return true;
        // The fastest client's send thread wakes this wait when it has come on, or a client is gone.
        m_sendPaceWaiting = true;
        m_sendProgress.wait_for(lock, kPaceLookInterval);
    }
}

std::shared_ptr<SendLogEntry> CSocketManager::AppendToLog(const char* bytes, int length, size_t count) {
    std::shared_ptr<SendLogEntry> entry;
    try {
        entry = std::make_shared<SendLogEntry>(bytes, static_cast<size_t>(length), m_sendTail);
        m_sendLog.push_back(entry);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    entry->owing = count;
    return entry;
}

bool CSocketManager::Send(const std::vector<SOCKET>* sockets, const void* data, int length) {
    if (!data || length <= 0)
        return !m_stopFlag.load();
    const char* bytes = static_cast<const char*>(data);
    SendPass pass;
    bool taken = false;
    {
        std::lock_guard<std::mutex> caller(m_callerLock);
        std::unique_lock<std::mutex> lock(m_sendLock);
        if (!sockets && m_sendLive > kCallerSendClients)
            taken = SendToEvery(lock, bytes, length, pass);
        else
            taken = SendToEach(lock, sockets, bytes, length, pass);
        // Under the lock: the threads are ended and freed under it.
        WakeSendThreads(pass.wake);
    }
    if (pass.ended)
        m_receiverWake.Wake();
    NoticeDropped(pass.dropped);
    return taken;
}

bool CSocketManager::SendToEvery(std::unique_lock<std::mutex>& lock, const char* bytes, int length,
                                 SendPass& pass) {
    const bool paced = WaitForPace(lock, nullptr);
    if (paced && m_sendLive == 0)
        return !m_stopFlag.load();
    std::shared_ptr<SendLogEntry> entry;
    if (paced && (EnsureSendThreads() || !m_sendThreads.empty()))
        entry = AppendToLog(bytes, length, m_sendLive);
    if (!entry) {
        // Cut off by a stop, or nothing could take it: the clients would have a gap, should the owner
        // carry on, so they are closed and see the end of their stream instead.
        for (const auto& output : m_sendOutputs)
            Drop(*output);
        pass.ended = true;
        return false;
    }
    m_sendTail += static_cast<uint64_t>(length);
    // Each thread looks, before it sends this buffer, for a client of its own too far behind.
    ++m_sendEveryBuffers;
    pass.wake = (1u << m_sendThreads.size()) - 1;
    return true;
}

bool CSocketManager::SendToEach(std::unique_lock<std::mutex>& lock, const std::vector<SOCKET>* sockets,
                                const char* bytes, int length, SendPass& pass) {
    std::vector<SOCKET> only;
    if (sockets) {
        only = *sockets;
        std::sort(only.begin(), only.end());
    }
    std::vector<std::shared_ptr<SocketOutput>>& targets = m_callerTargets;
    targets.clear();
    for (const auto& output : m_sendOutputs)
        if (!output->gone && (!sockets || std::binary_search(only.begin(), only.end(), output->socket)))
            targets.push_back(output);
    if (targets.empty())
        return !m_stopFlag.load();
    if (!WaitForPace(lock, &targets)) {
        // Cut off by a stop: the clients it was for would have a gap, should the owner carry on.
        for (const auto& t : targets)
            Drop(*t);
        pass.ended = true;
        return false;
    }
    uint64_t furthest = 0;
    for (const auto& t : targets)
        furthest = std::max(furthest, t->position);
    for (const auto& t : targets)
        DropIfFarBehind(*t, furthest, pass);
    const uint64_t begin = m_sendTail;
    const uint64_t end = begin + static_cast<uint64_t>(length);
    const bool sendHere = targets.size() <= kCallerSendClients;
    // What each took on this thread, or -1.
    std::vector<long>& took = m_callerTook;
    took.assign(targets.size(), -1);
    bool taken = false;
    for (size_t i = 0; sendHere && i < targets.size(); ++i) {
        SocketOutput& t = *targets[i];
        // Nothing else sends to a client that has everything so far.
        if (t.gone || t.position != begin || t.owner >= 0)
            continue;
        lock.unlock();
        const long from = SendNow(t.socket, bytes, length);
        lock.lock();
        if (t.gone || from < 0) {
            // A failed connection: the receive thread sees it and reports it.
            Leave(t);
            continue;
        }
        took[i] = from;
        taken = true;
    }
    // Counted only now: a client may have gone while the lock was let go for another's send.
    size_t owing = 0;
    for (size_t i = 0; i < targets.size(); ++i)
        if (!targets[i]->gone && took[i] != length)
            ++owing;
    std::shared_ptr<SendLogEntry> entry;
    if (owing > 0) {
        if (EnsureSendThreads() || !m_sendThreads.empty())
            entry = AppendToLog(bytes, length, owing);
        if (entry && sockets) {
            entry->filtered = true;
            entry->only.swap(only);
        }
    }
    m_sendTail = end;
    const uint64_t now = SendClockMs();
    for (size_t i = 0; i < targets.size(); ++i) {
        SocketOutput& t = *targets[i];
        if (t.gone)
            continue;
        if (took[i] == length) {
            t.position = end;
            t.lastProgress = now;
            t.blocked = false;
            t.caughtUp = true;
            m_sendFastest = end;
            continue;
        }
        if (!entry) {
            // It would miss this buffer: it is closed instead, and sees the end of its stream.
            Drop(t);
            pass.ended = true;
            continue;
        }
        if (took[i] >= 0) {
            // Part went out here; the rest waits for its send thread.
            t.position = begin + static_cast<uint64_t>(took[i]);
            t.lastProgress = now;
            t.blocked = true;
            t.caughtUp = false;
            m_sendFastest = std::max(m_sendFastest, t.position);
        }
        taken = true;
        if (t.thread >= 0)
            pass.wake |= 1u << t.thread;
    }
    // The clients it was not for that had everything so far, those that came while the lock was let
    // go among them, have everything still.
    for (const auto& output : m_sendOutputs)
        if (!output->gone && output->position == begin &&
            std::find(targets.begin(), targets.end(), output) == targets.end()) {
            output->position = end;
            m_sendFastest = end;
        }
    return taken;
}

void CSocketManager::NoticeDropped(const std::vector<std::string>& peers) {
    for (const std::string& peer : peers)
        Notice(1, "client " + peer + " fell too far behind and was dropped");
}

} // namespace LumicUtilities
