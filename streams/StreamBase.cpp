#include "streams/StreamBase.h"

#include "streams/Socket.h"
#include "streams/StreamTimeouts.h"

#include <algorithm>
#include <cstring>

namespace streams {

void StreamBase::Release() {
    if (--m_count <= 0)
        delete this;
}

void StreamBase::SetMessageCatcher(LumicUtilities::IDataStreamMessageCatcher* catcher) {
    std::unique_lock<std::mutex> lock(m_catcherMutex);
    m_catcher = catcher;
    // Detaching waits for every delivery in progress, except those of the detaching thread itself.
    if (!catcher) {
        const std::thread::id self = std::this_thread::get_id();
        m_catcherIdle.wait(lock, [this, self] {
            return std::all_of(m_deliveringThreads.begin(), m_deliveringThreads.end(),
                               [self](std::thread::id id) { return id == self; });
        });
    }
}

size_t StreamBase::PumpLocked() {
    size_t unread = m_inbox.size() - m_inboxStart;
    if (ChannelOpen() && !m_peerGone && unread < kInboxLimit) {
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
    }
    if (m_peerGone && unread == 0 && ChannelOpen()) {
        PeerFinished();
        m_peerGone = false;
    }
    return unread;
}

Socket* StreamBase::BacklogSocketLocked(size_t unread) {
    // Only a full inbox leaves bytes in the socket: below the bound the pump took them all.
    if (unread < kInboxLimit || m_peerGone || !ChannelOpen())
        return nullptr;
    return ReceivingSocket();
}

int StreamBase::GetAvailable() {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    size_t available = PumpLocked();
    if (Socket* socket = BacklogSocketLocked(available))
        available = std::max(available, std::min(kReadLimit, available + socket->Waiting()));
    return static_cast<int>(std::min<size_t>(available, 0x7FFFFFFF));
}

int StreamBase::Read(void* buffer, int count) {
    if (!buffer || count <= 0)
        return 0;
    std::lock_guard<std::mutex> guard(m_channelMutex);
    const size_t available = PumpLocked();
    size_t n = std::min(available, static_cast<size_t>(count));
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_inbox.data() + m_inboxStart, n);
    m_inboxStart += n;
    // The inbox is empty and the reader wants more: the rest comes straight from the socket, behind
    // what the inbox held, and never passes through the stream's memory.
    Socket* socket = n == available ? BacklogSocketLocked(available) : nullptr;
    if (socket && n < static_cast<size_t>(count)) {
        size_t got = 0;
        const size_t want = std::min(static_cast<size_t>(count), kReadLimit) - n;
        if (!socket->ReceiveInto(static_cast<unsigned char*>(buffer) + n, want, got))
            m_peerGone = true;
        m_received += got;
        n += got;
    }
    PumpLocked();
    return static_cast<int>(n);
}

bool StreamBase::IsOpen() {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    PumpLocked();
    return ChannelOpen();
}

void StreamBase::Poll() {
    size_t available;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        available = PumpLocked();
    }
    if (!available)
        return;
    LumicUtilities::IDataStreamMessageCatcher* catcher;
    {
        std::lock_guard<std::mutex> guard(m_catcherMutex);
        catcher = m_catcher;
        if (!catcher)
            return;
        m_deliveringThreads.push_back(std::this_thread::get_id());
    }
    Deliver(catcher);
    {
        std::lock_guard<std::mutex> guard(m_catcherMutex);
        m_deliveringThreads.erase(
            std::find(m_deliveringThreads.begin(), m_deliveringThreads.end(), std::this_thread::get_id()));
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
    return OpenChannel();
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
    CloseChannel();
    m_inbox.clear();
    m_inboxStart = 0;
    m_peerGone = false;
}

} // namespace streams
