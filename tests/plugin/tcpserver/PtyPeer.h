// The far end of a pseudo-terminal mapped to a port name, kept apart from <winsock2.h>.
#pragma once

#include <chrono>
#include <string>

namespace tcpservertest {

class PtyPeer {
public:
    // Opens a pseudo-terminal and maps its slave to the port name.
    explicit PtyPeer(const std::string& portName);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return m_master >= 0; }
    // The slave's device path, for a host configuration's port line.
    const std::string& Path() const { return m_path; }
    // Writes every byte (waits while the port's side is slow to read).
    bool Write(const std::string& data);
    // Reads until `size` bytes arrived or the deadline passes.
    std::string Read(size_t size, std::chrono::milliseconds deadline);
    // Whatever has arrived within the wait.
    std::string ReadAvailable(std::chrono::milliseconds wait);

    // Maps the port name to a symbolic link to the slave instead, as a tool that makes a terminal at
    // a fixed path does.
    bool MapThroughLink(const std::string& link);
    // Closes the far end: the port's side hangs up, as when an adapter is pulled. The link (when
    // there is one) goes too.
    void CloseFarEnd();
    // A new pseudo-terminal, which the link (when there is one) is turned to in one step.
    bool Renew();

private:
    bool OpenTerminal();

    int m_master = -1;
    std::string m_name;
    std::string m_path;
    std::string m_link;
};

} // namespace tcpservertest
