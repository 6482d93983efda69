#include "plugin/tcpserver/PtyPeer.h"

#include <fw/ports.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tcpservertest {

PtyPeer::PtyPeer(const std::string& portName) : m_name(portName) {
    if (OpenTerminal())
        fw_MapPort(portName.c_str(), m_path.c_str());
}

PtyPeer::~PtyPeer() {
    CloseFarEnd();
    if (!m_link.empty())
        ::unlink(m_link.c_str());
    fw_RemovePort(m_name.c_str());
}

bool PtyPeer::OpenTerminal() {
    int slave = -1;
    char path[128] = {};
    if (openpty(&m_master, &slave, path, nullptr, nullptr) != 0) {
        m_master = -1;
        return false;
    }
    termios raw{};
    tcgetattr(m_master, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_master, TCSANOW, &raw);
    ::close(slave);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_path = path;
    return true;
}

bool PtyPeer::MapThroughLink(const std::string& link) {
    ::unlink(link.c_str());
    if (::symlink(m_path.c_str(), link.c_str()) != 0)
        return false;
    m_link = link;
    return fw_MapPort(m_name.c_str(), link.c_str()) != FALSE;
}

void PtyPeer::CloseFarEnd() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    // The link goes with the terminal, as a tool's does when it ends: left behind, it would lead to
    // whatever terminal of another program takes the freed number next.
    if (!m_link.empty())
        ::unlink(m_link.c_str());
}

bool PtyPeer::Renew() {
    CloseFarEnd();
    if (!OpenTerminal())
        return false;
    if (m_link.empty())
        return fw_MapPort(m_name.c_str(), m_path.c_str()) != FALSE;
    const std::string next = m_link + ".next";
    ::unlink(next.c_str());
    return ::symlink(m_path.c_str(), next.c_str()) == 0 && ::rename(next.c_str(), m_link.c_str()) == 0;
}

bool PtyPeer::Write(const std::string& data) {
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (done < data.size()) {
        ssize_t n = ::write(m_master, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A full queue (EAGAIN) or a signal is retried. Other errors end the write, as does
        // passing 30 s without finishing.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() > end)
            return false;
        pollfd fd{m_master, POLLOUT, 0};
        ::poll(&fd, 1, 100);
    }
    return true;
}

std::string PtyPeer::Read(size_t size, std::chrono::milliseconds deadline) {
    std::string data;
    const auto end = std::chrono::steady_clock::now() + deadline;
    char buffer[65536];
    while (data.size() < size) {
        // Never asks for more than is still missing, so later bytes stay queued for the next call.
        ssize_t n = ::read(m_master, buffer,
                           sizeof(buffer) < size - data.size() ? sizeof(buffer) : size - data.size());
        if (n > 0) {
            data.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // Errors are retried like an empty queue, so a failure shows only as a result shorter than
        // size.
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{m_master, POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    return data;
}

std::string PtyPeer::ReadAvailable(std::chrono::milliseconds wait) {
    // Asks for 1 MiB, so with less than that arriving the call lasts the whole wait.
    return Read(1 << 20, wait);
}

} // namespace tcpservertest
