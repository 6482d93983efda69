#include "streams/TcpListenStream.h"

#include "streams/OpenFailure.h"
#include "streams/StreamTimeouts.h"

namespace streams {

TcpListenStream::TcpListenStream(std::string address, uint16_t port)
    : StreamBase("TCP server " + (address.empty() ? std::string() : address + ":") + std::to_string(port)),
      m_address(std::move(address)), m_port(port) {}

std::string TcpListenStream::Settings() const {
    return "tcp-listen:" + (m_address.empty() ? std::string() : m_address + ":") + std::to_string(m_port);
}

uint16_t TcpListenStream::BoundPort() {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    return m_listener ? m_listener->LocalPort() : 0;
}

bool TcpListenStream::OpenChannel() {
    std::string error;
    m_listener = Socket::Listen(m_address, m_port, &error);
    return m_listener != nullptr || FailOpen(error);
}

void TcpListenStream::CloseChannel() {
    PeerFinished();
    m_listener.reset();
}

bool TcpListenStream::Fetch(std::vector<unsigned char>& inbox, size_t room) {
    if (!m_peer)
        m_peer = m_listener->Accept();
    return !m_peer || m_peer->Receive(inbox, room);
}

void TcpListenStream::PeerFinished() {
    if (m_peer)
        m_peer->Shutdown();
    m_peer.reset();
}

bool TcpListenStream::Send(const unsigned char* data, size_t count) {
    std::shared_ptr<Socket> peer;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        if (!m_peer && m_listener) {
            m_peer = m_listener->Accept();
            NoteChannelLocked();
        }
        peer = m_peer;
    }
    // With no peer yet the bytes have nowhere to go. A peer that stalls is shut down: its stream ends
    // once what it sent was read, and the next peer is accepted.
    size_t sent = 0;
    if (!peer || peer->SendAll(data, count, kSendTimeoutMs, &sent))
        return true;
    CountPartlySent(sent);
    return false;
}

} // namespace streams
