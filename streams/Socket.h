#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace streams {

// A TCP descriptor, closed when the last holder lets go, so a send in progress never reaches a
// descriptor that was closed and handed to someone else.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Starts a connect without waiting for the peer's answer; null with `error` set when it fails at
    // once. FinishConnect waits for the answer.
    static std::shared_ptr<Socket> BeginConnect(const std::string& host, uint16_t port, std::string* error);
    // Waits within the time-out for the connect that BeginConnect started; false with `error` set when
    // it failed, timed out or was shut down meanwhile (Shutdown ends the wait at once).
    bool FinishConnect(int timeoutMs, std::string* error);
    // Listens on the address (empty for all); null with `error` set otherwise.
    static std::shared_ptr<Socket> Listen(const std::string& address, uint16_t port, std::string* error);

    // A pending client, or null when none waits.
    std::shared_ptr<Socket> Accept();
    // Appends at most `room` bytes of what has arrived, without blocking; false once the peer has
    // closed or failed.
    bool Receive(std::vector<unsigned char>& inbox, size_t room);
    // Moves at most `count` bytes of what has arrived into `buffer`, without blocking, and sets `got`;
    // false once the peer has closed or failed.
    bool ReceiveInto(unsigned char* buffer, size_t count, size_t& got);
    // Bytes that have arrived and wait to be received.
    size_t Waiting() const;
    // As Waiting; with nothing waiting, `closed` tells whether the peer has closed or failed.
    size_t Pending(bool& closed) const;
    // Sends every byte; a peer that takes nothing for stallMs is shut down and the send fails. `sent`,
    // when given, is set to the bytes the peer was given, also when the send fails.
    bool SendAll(const unsigned char* data, size_t count, int stallMs, size_t* sent = nullptr);
    // Wakes a send in progress and ends the connection both ways.
    void Shutdown();
    // The port actually bound (for port 0).
    uint16_t LocalPort() const;

    int Descriptor() const { return m_fd; }

private:
    int m_fd;
};

} // namespace streams
