#pragma once

#include "streams/StreamBase.h"

#include <memory>

namespace streams {

// "memory:NAME": an in-process pipe. What one open end of NAME writes, every other open end reads.
class MemoryStream : public StreamBase {
public:
    explicit MemoryStream(std::string name);
    ~MemoryStream() override;
    std::string Settings() const override { return "memory:" + m_channelName; }

    struct Endpoint;

protected:
    bool OpenChannel() override;
    void CloseChannel() override;
    bool ChannelOpen() const override { return m_endpoint != nullptr; }
    bool Fetch(std::vector<unsigned char>& inbox, size_t room) override;
    bool Send(const unsigned char* data, size_t count) override;
    int WatchedDescriptor() override;

private:
    // Takes the end off its pipe: nothing more is written to it.
    void Forget(const std::shared_ptr<Endpoint>& end);
    bool SendTo(Endpoint& self, const std::shared_ptr<Endpoint>& peer, const unsigned char* data,
                size_t count);
    std::string m_channelName;
    std::shared_ptr<Endpoint> m_endpoint;
};

} // namespace streams
