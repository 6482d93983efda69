#pragma once

#include "streams/Socket.h"
#include "streams/StreamBase.h"

namespace streams {

// "tcp-listen:[ADDRESS:]PORT": listens and carries one peer at a time; open while it listens.
class TcpListenStream : public StreamBase {
public:
    TcpListenStream(std::string address, uint16_t port);
    std::string Settings() const override;
    // The port bound while open (useful when the settings asked for port 0).
    uint16_t BoundPort();

protected:
    bool OpenChannel() override;
    void CloseChannel() override;
    bool ChannelOpen() const override { return m_listener != nullptr; }
    bool Fetch(std::vector<unsigned char>& inbox, size_t room) override;
    bool Send(const unsigned char* data, size_t count) override;
    void PeerFinished() override;
    Socket* ReceivingSocket() override { return m_peer.get(); }
    // The peer's socket, or the listener while it waits for one.
    int WatchedDescriptor() override { return (m_peer ? m_peer : m_listener)->Descriptor(); }

private:
    std::string m_address;
    uint16_t m_port;
    std::shared_ptr<Socket> m_listener;
    std::shared_ptr<Socket> m_peer;
};

} // namespace streams
