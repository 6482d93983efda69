#pragma once

#include "streams/Socket.h"
#include "streams/StreamBase.h"

#include <memory>
#include <vector>

namespace streams {

// "tcp:HOST:PORT", and kind 2 set through the properties "Host" and "Port".
class TcpClientStream : public StreamBase {
public:
    TcpClientStream(std::string host, uint16_t port);
    void SetIntProperty(const char* name, int value) override;
    void SetStringProperty(const char* name, const char* value) override;
    std::string Settings() const override;

protected:
    bool OpenChannel() override;
    void CloseChannel() override;
    bool ChannelOpen() const override { return m_socket != nullptr; }
    bool Fetch(std::vector<unsigned char>& inbox, size_t room) override {
        return m_socket->Receive(inbox, room);
    }
    bool Send(const unsigned char* data, size_t count) override;
    Socket* ReceivingSocket() override { return m_socket.get(); }
    int WatchedDescriptor() override { return m_socket->Descriptor(); }

private:
    void Rename();
    std::string m_host;
    uint16_t m_port;
    std::shared_ptr<Socket> m_socket;
    // Connects under way, each waiting for its peer's answer without the channel lock.
    std::vector<std::shared_ptr<Socket>> m_connecting;
    uint64_t m_closes = 0; // counts closes, so a connect that a close overtook is dropped
};

} // namespace streams
