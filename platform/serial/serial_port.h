// An open serial port behind a HANDLE: Windows line-state, time-out and modem-event semantics over a
// channel. Closing the handle wakes every thread blocked on the port.
#pragma once

#include "serial/channel.h"
#include "serial/file_object.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace fw::serial {

class SerialPort final : public FileObject {
public:
    SerialPort(std::unique_ptr<Channel> channel, bool overlapped);
    ~SerialPort() override;

    void OnClose() override;
    BOOL Read(void* buffer, DWORD length, DWORD& done) override;
    BOOL Write(const void* data, DWORD length, DWORD& done) override;

    BOOL GetState(DCB& dcb);
    BOOL SetState(const DCB& dcb);
    BOOL Setup(DWORD inQueue, DWORD outQueue);
    BOOL GetTimeouts(COMMTIMEOUTS& timeouts);
    BOOL SetTimeouts(const COMMTIMEOUTS& timeouts);
    BOOL Purge(DWORD flags);
    BOOL Escape(DWORD function);
    BOOL ModemStatus(DWORD& status);
    BOOL ClearError(DWORD* errors, COMSTAT* status);
    BOOL GetMask(DWORD& mask);
    BOOL SetMask(DWORD mask);
    BOOL WaitEvent(DWORD* events, OVERLAPPED* overlapped);
    // Returns once input may be queued, the port is closed, or `milliseconds` have passed.
    void WaitForInput(int milliseconds);
    // An idle reader's wait: returns once input may be queued, the device hangs up, the port is
    // closed, or after EndIdlePauses. While the port reports modem events, which its idle reader may
    // be the one to pass on, it waits at most `linesWatchedMs`.
    void WaitWhileIdle(int linesWatchedMs);
    // The owner is stopping: idle waits end now, and later ones return at once.
    BOOL EndIdlePauses();

    bool Observe(const FakePortCall& call) { return channel_->Observe(call); }
    bool Observe(const char* function, DWORD argument = 0);

private:
    // Blocks until an event of the mask happens; false with the last error when the wait fails.
    bool WaitForEvent(DWORD& events);
    void CompletePending();
    // Marks the port closed, wakes every waiter and ends the worker.
    void Shut();
    bool Closed() const { return closed_.load(); }

    std::unique_ptr<Channel> channel_;
    const bool overlapped_;
    std::atomic<bool> closed_{false};

    std::mutex mutex_; // guards the state below
    DCB dcb_{};
    COMMTIMEOUTS timeouts_{};
    DWORD mask_ = 0;
    uint64_t maskGeneration_ = 0;
    DWORD baseline_ = 0; // modem status when events were last reported

    // Overlapped WaitCommEvent: one request at a time, served by a worker joined on close.
    std::condition_variable work_;
    std::thread worker_;
    DWORD* pendingEvents_ = nullptr;
    OVERLAPPED* pending_ = nullptr;
};

} // namespace fw::serial
