#include "streams/TcpClientStream.h"

#include "streams/OpenFailure.h"
#include "streams/StreamTimeouts.h"

#include <strings.h>

namespace streams {

TcpClientStream::TcpClientStream(std::string host, uint16_t port)
    : StreamBase(""), m_host(std::move(host)), m_port(port) {
    Rename();
}

void TcpClientStream::Rename() {
    SetName("TCP client " + m_host + ":" + std::to_string(m_port));
}

void TcpClientStream::SetIntProperty(const char* name, int value) {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    if (name && strcasecmp(name, "Port") == 0) {
        m_port = static_cast<uint16_t>(value & 0xFFFF);
        Rename();
    }
}

void TcpClientStream::SetStringProperty(const char* name, const char* value) {
    std::lock_guard<std::mutex> guard(m_channelMutex);
    if (name && strcasecmp(name, "Host") == 0) {
        m_host = value ? value : "";
        Rename();
    }
}

std::string TcpClientStream::Settings() const {
    return "tcp:" + m_host + ":" + std::to_string(m_port);
}

bool TcpClientStream::OpenChannel() {
    if (m_host.empty() || m_port == 0)
        return false;
    const std::string host = m_host;
    const uint16_t port = m_port;
    const uint64_t closes = m_closes;
    std::string error;
    // A connect may take its whole time-out: meanwhile the stream's other calls (a spied device's
    // writes, status queries) go on and find it closed, instead of waiting on the channel lock. A close
    // meanwhile ends the wait at once.
    m_channelMutex.unlock();
    std::shared_ptr<Socket> socket = Socket::BeginConnect(host, port, &error);
    m_channelMutex.lock();
    if (socket && closes == m_closes && !m_socket) {
        m_connecting.push_back(socket);
        m_channelMutex.unlock();
        const bool connected = socket->FinishConnect(kOpenTimeoutMs, &error);
        m_channelMutex.lock();
        std::erase(m_connecting, socket);
        if (!connected)
            socket.reset();
    }
    if (m_socket)
        return true; // another Open connected meanwhile
    if (closes != m_closes)
        return false; // closed meanwhile
    m_socket = std::move(socket);
    return m_socket != nullptr || FailOpen(error);
}

void TcpClientStream::CloseChannel() {
    ++m_closes;
    for (const std::shared_ptr<Socket>& connecting : m_connecting)
        connecting->Shutdown();
    if (m_socket)
        m_socket->Shutdown();
    m_socket.reset();
}

bool TcpClientStream::Send(const unsigned char* data, size_t count) {
    std::shared_ptr<Socket> socket;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        socket = m_socket;
    }
    size_t sent = 0;
    if (socket && socket->SendAll(data, count, kSendTimeoutMs, &sent))
        return true;
    CountPartlySent(sent);
    return false;
}

} // namespace streams
