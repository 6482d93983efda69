#include "streams/MemoryStream.h"

#include <algorithm>
#include <map>

namespace streams {

struct MemoryStream::Endpoint {
    std::mutex mutex;
    std::vector<unsigned char> queue;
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
    Channels& channels = AllChannels();
    {
        std::lock_guard<std::mutex> guard(channels.mutex);
        auto& ends = channels.ends[m_channelName];
        ends.erase(std::remove(ends.begin(), ends.end(), m_endpoint), ends.end());
        if (ends.empty())
            channels.ends.erase(m_channelName);
    }
    m_endpoint.reset();
}

bool MemoryStream::Fetch(std::vector<unsigned char>& inbox) {
    std::lock_guard<std::mutex> guard(m_endpoint->mutex);
    inbox.insert(inbox.end(), m_endpoint->queue.begin(), m_endpoint->queue.end());
    m_endpoint->queue.clear();
    return true;
}

bool MemoryStream::Send(const unsigned char* data, size_t count) {
    std::shared_ptr<Endpoint> self;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        self = m_endpoint;
    }
    if (!self)
        return false;
    Channels& channels = AllChannels();
    std::lock_guard<std::mutex> guard(channels.mutex);
    for (auto& end : channels.ends[m_channelName]) {
        if (end == self)
            continue;
        std::lock_guard<std::mutex> endGuard(end->mutex);
        end->queue.insert(end->queue.end(), data, data + count);
    }
    return true;
}

} // namespace streams
