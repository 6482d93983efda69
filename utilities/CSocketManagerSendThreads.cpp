// The send threads of CSocketManager: each serves the clients given to it, a slice to each in turn,
// from the one stream of buffers, so no client's pace sets another's.
#include "utilities/CSocketManager.h"

#include "utilities/SocketOutput.h"
#include "utilities/SocketSendSupport.h"

#include <process.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <new>

namespace LumicUtilities {

namespace {

constexpr DWORD kFailedWaitPauseMs = 10;
// A send thread gives each of its clients this much at a time.
constexpr size_t kSendSliceBytes = 64 << 10;

} // namespace

size_t CSocketManager::SendThreadsWanted() const {
    return std::clamp<size_t>(m_sendLive / kClientsPerSendThread, 1, kMaxSendThreads);
}

bool CSocketManager::EnsureSendThreads() {
    static_assert(kMaxSendThreads <= 32, "one wake bit per send thread");
    const size_t before = m_sendThreads.size();
    bool started = true;
    try {
        // No thread that runs is ever lost to a failed allocation below.
        m_sendThreads.reserve(kMaxSendThreads);
    } catch (const std::bad_alloc&) {
        return false;
    }
    while (m_sendThreads.size() < SendThreadsWanted()) {
        if (m_stopFlag.load()) {
            started = false;
            break;
        }
        std::unique_ptr<SocketSendThread> thread;
        try {
            thread = std::make_unique<SocketSendThread>();
        } catch (const std::bad_alloc&) {
            started = false;
            break;
        }
        thread->manager = this;
        thread->index = static_cast<int>(m_sendThreads.size());
        if (!thread->wake.Open()) {
            started = false;
            break;
        }
        thread->handle =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SendThreadEntry, thread.get(), 0, nullptr));
        if (!thread->handle) {
            started = false;
            break;
        }
        m_sendWakeTable[static_cast<size_t>(thread->index)].store(thread.get());
        m_sendThreads.push_back(std::move(thread));
    }
    if (m_sendThreads.size() != before)
        AssignSendThreads();
    return started;
}

void CSocketManager::AssignSendThreads() {
    const size_t count = m_sendThreads.size();
    if (count == 0)
        return;
    try {
        // Room for every client in each, however the serials fall, so no push below can fail.
        for (const auto& thread : m_sendThreads)
            thread->clients.reserve(m_sendLive);
    } catch (const std::bad_alloc&) {
        // The clients stay where they are: fewer threads share them.
        return;
    }
    for (const auto& thread : m_sendThreads)
        thread->clients.clear();
    for (const auto& output : m_sendOutputs) {
        if (output->gone)
            continue;
        SocketSendThread& thread = *m_sendThreads[output->serial % count];
        thread.clients.push_back(output);
        output->thread = thread.index;
    }
    ++m_sendGeneration;
    // Each looks again at which clients are its own.
    for (const auto& thread : m_sendThreads)
        thread->Wake();
}

void CSocketManager::WakeSendThreads(uint32_t mask) {
    if (mask == 0)
        return;
    // Each wake-up costs the caller a system call: it wakes one thread, which wakes the others.
    const int first = std::countr_zero(mask);
    if (const uint32_t rest = mask & ~(1u << first))
        m_sendWakeForward.fetch_or(rest);
    if (SocketSendThread* thread = m_sendWakeTable[static_cast<size_t>(first)].load())
        thread->Wake();
}

void CSocketManager::ForwardWakes() {
    for (uint32_t mask = m_sendWakeForward.exchange(0); mask != 0; mask &= mask - 1)
        if (SocketSendThread* thread = m_sendWakeTable[static_cast<size_t>(std::countr_zero(mask))].load())
            thread->Wake();
}

unsigned __stdcall CSocketManager::SendThreadEntry(void* thread) {
    SocketSendThread* self = static_cast<SocketSendThread*>(thread);
    self->manager->SendThreadLoop(*self);
    return 0;
}

void CSocketManager::SendSlice(SendWork& item, const std::vector<std::shared_ptr<SendLogEntry>>& entries) {
    uint64_t position = item.from;
    size_t budget = kSendSliceBytes;
    for (auto it = FirstEndingAfter(entries, position); it != entries.end() && budget > 0;) {
        const SendLogEntry& entry = **it;
        // Bytes in no buffer it is to get went to the others at once.
        position = std::max(position, entry.begin);
        if (!entry.For(item.output->socket)) {
            position = entry.End();
            ++it;
            continue;
        }
        const size_t offset = static_cast<size_t>(position - entry.begin);
        const size_t size = std::min(entry.bytes.size() - offset, budget);
        const int n = send(item.output->socket, entry.bytes.data() + offset, static_cast<int>(size), 0);
        if (n <= 0) {
            const bool wouldBlock = n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK;
            if (!wouldBlock)
                item.result = SendResult::Failed;
            else if (item.result != SendResult::Sent)
                item.result = SendResult::Blocked;
            item.to = position;
            return;
        }
        item.result = SendResult::Sent;
        position += static_cast<uint64_t>(n);
        budget -= static_cast<size_t>(n);
        if (static_cast<size_t>(n) < size)
            break;
        if (position == entry.End())
            ++it;
    }
    if (item.result != SendResult::Sent) {
        // Nothing more in the log is for it: the rest of the stream went to the others.
        position = std::max(position, item.end);
        item.result = SendResult::Skipped;
    }
    item.to = position;
}

void CSocketManager::ClaimWork(SocketSendThread& self, SendThreadState& state, SendPass& pass) {
    std::vector<std::shared_ptr<SocketOutput>>& mine = state.mine;
    std::vector<SendWork>& work = state.work;
    std::vector<std::shared_ptr<SendLogEntry>>& entries = state.entries;
    if (state.generation != m_sendGeneration) {
        mine = self.clients;
        state.generation = m_sendGeneration;
    }
    const bool newBuffer = state.buffersSeen != m_sendEveryBuffers;
    state.buffersSeen = m_sendEveryBuffers;
    entries.clear();
    uint64_t least = m_sendTail;
    uint64_t now = 0;
    for (const auto& output : mine) {
        SocketOutput& c = *output;
        // A client moved here from another thread that is still sending to it comes with that one's
        // wake-up once it is done.
        if (c.gone || c.position >= m_sendTail || c.thread != self.index || c.owner >= 0)
            continue;
        if (newBuffer && DropIfFarBehind(c, m_sendFastest, pass))
            continue;
        if (c.caughtUp) {
            // It has something to take again: its time-out starts now.
            c.caughtUp = false;
            c.lastProgress = now = now ? now : SendClockMs();
        }
        if (c.blocked)
            pass.deadline = std::min<uint64_t>(pass.deadline, c.lastProgress + kSendTimeoutMs);
        c.owner = self.index;
        work.push_back(SendWork{output, c.position, c.position, m_sendTail, c.blocked});
        least = std::min(least, c.position);
    }
    if (!work.empty())
        entries.assign(FirstEndingAfter(m_sendLog, least), m_sendLog.end());
}

void CSocketManager::CommitWork(SocketSendThread& self, SendThreadState& state, SendPass& pass) {
    std::vector<SendWork>& work = state.work;
    bool advanced = false;
    uint64_t now = 0;
    for (SendWork& item : work) {
        SocketOutput& c = *item.output;
        if (c.owner == self.index)
            c.owner = -1;
        if (c.gone || item.result == SendResult::None)
            continue;
        if (item.to != item.from) {
            ReleaseOwed(c, item.to);
            c.position = item.to;
            m_sendFastest = std::max(m_sendFastest, c.position);
            advanced = true;
        }
        if (item.result == SendResult::Sent) {
            c.lastProgress = now = now ? now : SendClockMs();
            c.blocked = false;
        } else if (item.result == SendResult::Blocked) {
            c.blocked = true;
            now = now ? now : SendClockMs();
            if (now - c.lastProgress >= kSendTimeoutMs) {
                // It took nothing for the send time-out: disconnected rather than left with a gap.
                Drop(c);
                pass.ended = true;
            }
        } else if (item.result == SendResult::Failed) {
            // A failed connection: the receive thread sees it and reports it.
            Leave(c);
            NotifyPace();
            pass.ended = true;
        }
        if (c.gone)
            continue;
        if (c.position == m_sendTail)
            c.caughtUp = true;
        else if (c.thread >= 0 && c.thread != self.index)
            pass.wake |= 1u << c.thread;
    }
    work.clear();
    if (advanced)
        NotifyPace();
}

void CSocketManager::SendThreadLoop(SocketSendThread& self) {
    SendThreadState state;
    std::vector<WSAPOLLFD> waiting;
    SendPass pass;
    // The last pass sent something, or the thread has just been woken: it sends before it waits.
    bool progress = true;
    while (!self.exit.load()) {
        try {
            self.wakePending.store(false);
            ForwardWakes();
            pass = SendPass{};
            {
                std::lock_guard<std::mutex> lock(m_sendLock);
                CommitWork(self, state, pass);
                ClaimWork(self, state, pass);
            }
            WakeSendThreads(pass.wake);
            if (pass.ended)
                m_receiverWake.Wake();
            NoticeDropped(pass.dropped);
            if (state.work.empty() || !progress) {
                waiting.clear();
                waiting.push_back(WSAPOLLFD{self.wake.Socket(), POLLRDNORM, 0});
                for (const SendWork& item : state.work)
                    if (item.blocked)
                        waiting.push_back(WSAPOLLFD{item.output->socket, POLLWRNORM, 0});
                int timeout = -1;
                if (pass.deadline != UINT64_MAX) {
                    const uint64_t now = SendClockMs();
                    timeout = static_cast<int>(
                        std::min<uint64_t>(pass.deadline > now ? pass.deadline - now : 0, INT_MAX));
                }
                // A closed client's socket ends the wait at once; the next pass lets it go.
                if (WSAPoll(waiting.data(), static_cast<ULONG>(waiting.size()), timeout) == SOCKET_ERROR &&
                    WSAGetLastError() != WSAEINTR)
                    Sleep(kFailedWaitPauseMs);
                if (waiting.front().revents != 0)
                    self.wake.Drain();
                if (state.work.empty()) {
                    progress = true;
                    continue;
                }
            }
            // A slice to each client in turn, so that clients that read alike stay alike.
            progress = false;
            for (SendWork& item : state.work) {
                if (m_sendWakeForward.load(std::memory_order_relaxed) != 0)
                    ForwardWakes();
                SendSlice(item, state.entries);
                progress = progress || item.to != item.from;
            }
        } catch (...) {
            // A failed allocation: the clients this thread has are cut short, so they are closed and
            // see the end of their stream rather than a gap.
            {
                std::lock_guard<std::mutex> lock(m_sendLock);
                for (const SendWork& item : state.work) {
                    if (item.output->owner == self.index)
                        item.output->owner = -1;
                    Drop(*item.output);
                }
            }
            state.work.clear();
            m_receiverWake.Wake();
            Sleep(kFailedWaitPauseMs);
        }
    }
    std::lock_guard<std::mutex> lock(m_sendLock);
    for (const SendWork& item : state.work)
        if (item.output->owner == self.index)
            item.output->owner = -1;
}

void CSocketManager::EndSendThreads() {
    std::vector<std::unique_ptr<SocketSendThread>> threads;
    {
        std::lock_guard<std::mutex> lock(m_sendLock);
        // A caller waiting for a client sees the stop flag now.
        m_sendPaceWaiting = false;
        m_sendProgress.notify_all();
        threads.swap(m_sendThreads);
        for (auto& slot : m_sendWakeTable)
            slot.store(nullptr);
        for (const auto& output : m_sendOutputs)
            output->thread = -1;
        for (const auto& thread : threads)
            thread->clients.clear();
        ++m_sendGeneration;
    }
    // Every thread has ended before any is freed: one may still wake another on its way out.
    for (const auto& thread : threads) {
        thread->exit.store(true);
        thread->wake.Wake();
    }
    for (const auto& thread : threads) {
        WaitForSingleObject(thread->handle, INFINITE);
        CloseHandle(thread->handle);
    }
}

} // namespace LumicUtilities
