#include "streams/StreamBase.h"

#include "streams/Socket.h"
#include "streams/StreamTimeouts.h"
#include "streams/StreamWatcher.h"

#include <algorithm>
#include <cstring>

namespace streams {

void StreamBase::Release() {
    if (--m_count > 0)
        return;
    // The event thread ends before the kinds' parts go; a pass that let go of the last reference
    // ends its thread by itself.
    if (StreamWatcher* watcher = m_watcher.load())
        watcher->Stop();
    delete this;
}

bool StreamBase::TryAddRef() {
    int count = m_count.load();
    while (count > 0)
        if (m_count.compare_exchange_weak(count, count + 1))
            return true;
    return false;
}

void StreamBase::SetMessageCatcher(LumicUtilities::IDataStreamMessageCatcher* catcher) {
    std::unique_lock<std::mutex> lock(m_catcherMutex);
    m_catcher = catcher;
    if (catcher && !m_watcherOwner) {
        m_watcherOwner = StreamWatcher::Start([this](bool channelReady) { WatchPass(channelReady); });
        m_watcher = m_watcherOwner.get();
    }
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        m_onArrival = catcher && m_watcherOwner;
        m_watching = false;
    }
    if (catcher) {
        if (m_watcherOwner)
            m_watcherOwner->Kick();
        return;
    }
    // Detaching waits for a delivery in progress, unless it is the detaching thread's own.
    const std::thread::id self = std::this_thread::get_id();
    m_catcherIdle.wait(lock,
                       [this, self] { return m_deliverer == std::thread::id() || m_deliverer == self; });
}

void StreamBase::UnwatchLocked() {
    if (StreamWatcher* watcher = m_watcher.load())
        watcher->Unwatch();
    m_watching = false;
}

void StreamBase::NoteChannelLocked() {
    const int fd = ChannelOpen() ? WatchedDescriptor() : -1;
    if (fd == m_watchedFd)
        return;
    m_watchedFd = fd;
    ++m_channelGeneration;
    m_watching = false;
    if (StreamWatcher* watcher = m_watcher.load())
        watcher->Kick();
}

size_t StreamBase::AvailableLocked() {
    size_t unread = m_inbox.size() - m_inboxStart;
    Socket* direct = nullptr;
    if (ChannelOpen() && !m_peerGone) {
        direct = m_onArrival ? ReceivingSocket() : nullptr;
        if (!direct && unread < kInboxLimit) {
            // Room is made at the front only once a good part was read, so bytes are not moved each call.
            if (unread == 0 || m_inboxStart >= kInboxLimit / 2) {
                m_inbox.erase(m_inbox.begin(), m_inbox.begin() + static_cast<std::ptrdiff_t>(m_inboxStart));
                m_inboxStart = 0;
            }
            const size_t before = m_inbox.size();
            if (!Fetch(m_inbox, kInboxLimit - unread))
                m_peerGone = true;
            m_received += m_inbox.size() - before;
            unread = m_inbox.size() - m_inboxStart;
            // Taken off the descriptor the event thread waits on, which no longer tells of them: it
            // looks again, also when these were taken by a reader inside its own message.
            StreamWatcher* watcher = m_watcher.load();
            if (m_inbox.size() > before && watcher && m_onArrival) {
                m_watching = false;
                watcher->Kick();
            }
        }
        // Only a full inbox leaves bytes in the socket of a stream that is read once a pass.
        if (!direct && unread >= kInboxLimit && !m_peerGone)
            direct = ReceivingSocket();
    }
    size_t waiting = 0;
    if (direct) {
        bool closed = false;
        waiting = direct->Pending(closed);
        if (closed)
            m_peerGone = true;
    }
    if (m_peerGone && unread == 0 && waiting == 0 && ChannelOpen()) {
        UnwatchLocked();
        PeerFinished();
        m_peerGone = false;
    }
    NoteChannelLocked();
    return std::min(unread + waiting, std::max(unread, kReadLimit));
}

int StreamBase::GetAvailable() {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    return static_cast<int>(std::min<size_t>(AvailableLocked(), 0x7FFFFFFF));
}

int StreamBase::Read(void* buffer, int count) {
    if (!buffer || count <= 0)
        return 0;
    std::lock_guard<std::mutex> guard(m_channelMutex);
    // Delivering on arrival, a socket is read at once, without a look first at what waits in it.
    Socket* socket = m_onArrival && ChannelOpen() && !m_peerGone ? ReceivingSocket() : nullptr;
    const size_t available = socket ? 0 : AvailableLocked();
    const size_t unread = m_inbox.size() - m_inboxStart;
    if (!socket && available > unread)
        socket = ReceivingSocket();
    size_t n = std::min(unread, static_cast<size_t>(count));
    if (n > 0)
        std::memcpy(buffer, m_inbox.data() + m_inboxStart, n);
    m_inboxStart += n;
    // The inbox is drained and the socket holds more for a reader that wants it: it comes straight
    // from the socket, behind what the inbox held, and never passes through the stream's memory.
    if (n == unread && socket && n < static_cast<size_t>(count)) {
        size_t got = 0;
        const size_t want = std::min(static_cast<size_t>(count), kReadLimit) - n;
        if (!socket->ReceiveInto(static_cast<unsigned char*>(buffer) + n, want, got))
            m_peerGone = true;
        m_received += got;
        n += got;
    }
    m_taken += n;
    // A reader that comes once a pass finds the next bytes already taken from the socket.
    if (!m_onArrival)
        AvailableLocked();
    return static_cast<int>(n);
}

bool StreamBase::IsOpen() {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    AvailableLocked();
    return ChannelOpen();
}

void StreamBase::Poll() {
    // The event thread waits on the channel and delivers as bytes arrive.
    if (m_watching)
        return;
    LumicUtilities::IDataStreamMessageCatcher* catcher = ClaimDelivery();
    size_t available;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        available = AvailableLocked();
    }
    if (catcher) {
        if (available)
            Deliver(catcher);
        EndDelivery();
    }
    // An event thread that stood back (its message read nothing, or this one delivered) looks again.
    StreamWatcher* watcher = m_watcher.load();
    if (watcher && m_onArrival)
        watcher->Kick();
}

void StreamBase::WatchPass(bool channelReady) {
    // The pass holds its own reference: a catcher may let go of the stream's last one meanwhile.
    if (!TryAddRef())
        return;
    LumicUtilities::IDataStreamMessageCatcher* catcher = ClaimDelivery();
    size_t available;
    uint64_t generation, taken;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        generation = m_channelGeneration;
        available = AvailableLocked();
        taken = m_taken;
    }
    // Ready with nothing to take (a failing accept, bytes another reader took) is left to the next
    // poll, so a descriptor that stays ready does not keep the thread spinning. With no catcher, or
    // another thread delivering (it kicks when done), the bytes wait too.
    bool arm = available > 0 ? catcher != nullptr : !channelReady;
    if (catcher) {
        if (available)
            Deliver(catcher);
        EndDelivery();
    }
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        // A message that read nothing would be told again at once: it waits for the next poll.
        if (available > 0 && m_taken == taken)
            arm = false;
        if (m_channelGeneration != generation)
            arm = true;
        arm = arm && m_onArrival;
        StreamWatcher* watcher = m_watcher.load();
        watcher->Watch(ChannelOpen() ? WatchedDescriptor() : -1, m_channelGeneration, arm);
        m_watching = arm;
        // What a message left in the inbox is no longer told of by the descriptor.
        if (arm && m_inbox.size() > m_inboxStart)
            watcher->Kick();
    }
    Release();
}

LumicUtilities::IDataStreamMessageCatcher* StreamBase::ClaimDelivery() {
    std::lock_guard<std::mutex> guard(m_catcherMutex);
    if (!m_catcher || m_deliverer != std::thread::id())
        return nullptr;
    m_deliverer = std::this_thread::get_id();
    return m_catcher;
}

void StreamBase::EndDelivery() {
    {
        std::lock_guard<std::mutex> guard(m_catcherMutex);
        m_deliverer = std::thread::id();
    }
    m_catcherIdle.notify_all();
}

void StreamBase::Deliver(LumicUtilities::IDataStreamMessageCatcher* catcher) {
    // Delivered with no lock of the stream held: the catcher reads, writes or detaches from here. What
    // it throws ends only this message, so the delivery is always signed off and a detach never hangs.
    try {
        catcher->OnMessage(STREAM_MESSAGE_DATA_AVAILABLE, this, 0, 0);
    } catch (...) {
    }
}

bool StreamBase::Open() {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    if (ChannelOpen())
        return true;
    m_inbox.clear();
    m_inboxStart = 0;
    m_peerGone = false;
    const bool opened = OpenChannel();
    NoteChannelLocked();
    return opened;
}

int StreamBase::Write(const void* data, int count) {
    if (!data || count <= 0)
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        if (!ChannelOpen())
            return 0;
    }
    std::lock_guard<std::mutex> guard(m_sendMutex);
    if (!Send(static_cast<const unsigned char*>(data), static_cast<size_t>(count)))
        return 0;
    m_sent += static_cast<uint64_t>(count);
    return count;
}

void StreamBase::Close() {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    UnwatchLocked();
    CloseChannel();
    m_inbox.clear();
    m_inboxStart = 0;
    m_peerGone = false;
    NoteChannelLocked();
}

} // namespace streams
