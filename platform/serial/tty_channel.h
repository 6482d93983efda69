// A serial device node (a UART, a USB adapter, a pseudo-terminal) driven through termios.
#pragma once

#include "serial/channel.h"

#include <atomic>
#include <memory>
#include <string>

namespace fw::serial {

class TtyChannel : public Channel {
public:
    // Opens the node raw and exclusively; null with the last error set when it cannot.
    static std::unique_ptr<Channel> Open(const std::string& path);
    ~TtyChannel() override;

    bool ApplyState(const DCB& dcb) override;
    bool Escape(DWORD function) override;
    bool ModemStatus(DWORD& status) override;
    bool Queues(DWORD& input, DWORD& output) override;
    bool Purge(DWORD flags) override;
    long Read(void* buffer, std::size_t length) override;
    long Write(const void* data, std::size_t length) override;
    void WaitReadable(int milliseconds) override;
    void WaitWritable(int milliseconds) override;
    void WaitModemChange(int milliseconds) override;
    void WaitIdle() override;
    void EndIdleWaits() override;
    void Cancel() override;

private:
    TtyChannel(int fd, int wakeFd, int idleEndFd) : fd_(fd), wakeFd_(wakeFd), idleEndFd_(idleEndFd) {}
    void WaitFor(short events, int milliseconds);
    bool SetModemBits(int bits, bool on);
    DWORD QueuedOutput();

    int fd_;
    int wakeFd_;    // readable once cancelled
    int idleEndFd_; // readable once idle waits end
    std::atomic<bool> cancelled_{false};
    // The last look found input queued: the next asks for the count first.
    std::atomic<bool> inputSeen_{false};
    std::atomic<bool> outputMayWait_{true}; // false: the output queue was empty after the last write
};

} // namespace fw::serial
