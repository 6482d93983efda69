#include "streams/MemoryStream.h"

#include "streams/StreamTimeouts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sys/eventfd.h>
#include <unistd.h>

namespace streams {

// One open end of a pipe: what the other ends wrote to it, at most kInboxLimit bytes.
struct MemoryStream::Endpoint {
    Endpoint() : ready(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Endpoint() {
        if (ready >= 0)
            ::close(ready);
    }
    // Readable while the queue holds bytes or the end was let go; under the mutex.
    void Signal() {
        const uint64_t one = 1;
        if (ready >= 0)
            (void)!::write(ready, &one, sizeof(one));
    }
    void Unsignal() {
        uint64_t count;
        if (ready >= 0)
            (void)!::read(ready, &count, sizeof(count));
    }
    const int ready; // what the stream's event thread waits on
    std::mutex mutex;
    std::condition_variable changed; // room made, or the end closed or was let go
    std::vector<unsigned char> queue;
    std::atomic<bool> closed{false};
    // A writer gave up on it: it reads what is queued and then ends, so it sees no gap.
    bool dropped = false;
};

namespace {

struct Channels {
    std::mutex mutex;
    std::map<std::string, std::vector<std::shared_ptr<MemoryStream::Endpoint>>> ends;
};

Channels& AllChannels() {
    static Channels* channels = new Channels(); // outlives streams released at exit
    return *channels;
}

} // namespace

MemoryStream::MemoryStream(std::string name) : StreamBase("Memory " + name), m_channelName(std::move(name)) {}

MemoryStream::~MemoryStream() {
    Close();
}

bool MemoryStream::OpenChannel() {
    m_endpoint = std::make_shared<Endpoint>();
    Channels& channels = AllChannels();
    std::lock_guard<std::mutex> guard(channels.mutex);
    channels.ends[m_channelName].push_back(m_endpoint);
    return true;
}

void MemoryStream::CloseChannel() {
    if (!m_endpoint)
        return;
    Forget(m_endpoint);
    {
        // A write of this end that waits for a full peer ends now.
        std::lock_guard<std::mutex> guard(m_endpoint->mutex);
        m_endpoint->closed = true;
    }
    m_endpoint->changed.notify_all();
    m_endpoint.reset();
}

void MemoryStream::Forget(const std::shared_ptr<Endpoint>& end) {
    Channels& channels = AllChannels();
    std::lock_guard<std::mutex> guard(channels.mutex);
    auto found = channels.ends.find(m_channelName);
    if (found == channels.ends.end())
        return;
    auto& ends = found->second;
    ends.erase(std::remove(ends.begin(), ends.end(), end), ends.end());
    if (ends.empty())
        channels.ends.erase(found);
}

bool MemoryStream::Fetch(std::vector<unsigned char>& inbox, size_t room) {
    std::unique_lock<std::mutex> guard(m_endpoint->mutex);
    std::vector<unsigned char>& queue = m_endpoint->queue;
    const size_t n = std::min(room, queue.size());
    inbox.insert(inbox.end(), queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
    const bool ended = m_endpoint->dropped && queue.empty();
    if (queue.empty() && !m_endpoint->dropped)
        m_endpoint->Unsignal();
    guard.unlock();
    if (n > 0)
        m_endpoint->changed.notify_all();
    return !ended;
}

int MemoryStream::WatchedDescriptor() {
    return m_endpoint->ready;
}

bool MemoryStream::Send(const unsigned char* data, size_t count) {
    std::shared_ptr<Endpoint> self;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        self = m_endpoint;
    }
    if (!self)
        return false;
    std::vector<std::shared_ptr<Endpoint>> peers;
    {
        Channels& channels = AllChannels();
        std::lock_guard<std::mutex> guard(channels.mutex);
        auto found = channels.ends.find(m_channelName);
        if (found != channels.ends.end())
            peers = found->second;
    }
    bool whole = true;
    for (const std::shared_ptr<Endpoint>& peer : peers)
        if (peer != self && !SendTo(*self, peer, data, count))
            whole = false;
    return whole;
}

bool MemoryStream::SendTo(Endpoint& self, const std::shared_ptr<Endpoint>& peer, const unsigned char* data,
                          size_t count) {
    using Clock = std::chrono::steady_clock;
    // As over TCP: the writer waits while the peer's queue is full, for as long as the peer keeps
    // reading; one that takes nothing for the send time-out is let go.
    auto lastProgress = Clock::now();
    std::unique_lock<std::mutex> guard(peer->mutex);
    while (count > 0) {
        if (peer->closed || peer->dropped)
            return false;
        const size_t room = kInboxLimit - std::min(kInboxLimit, peer->queue.size());
        if (room > 0) {
            const size_t n = std::min(room, count);
            peer->queue.insert(peer->queue.end(), data, data + n);
            peer->Signal();
            data += n;
            count -= n;
            lastProgress = Clock::now();
            continue;
        }
        const auto deadline = lastProgress + std::chrono::milliseconds(kSendTimeoutMs);
        if (Clock::now() >= deadline) {
            peer->dropped = true;
            peer->Signal();
            guard.unlock();
            Forget(peer);
            return false;
        }
        // Woken by the peer's reads; the writer's own close is seen within a slice.
        peer->changed.wait_until(guard, std::min(deadline, Clock::now() + std::chrono::milliseconds(50)));
        if (self.closed)
            return false;
    }
    return true;
}

} // namespace streams
