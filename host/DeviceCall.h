#pragma once

#include "common/CRefPtr.h"
#include "common/IPelkDevice.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace host {

// One Start or Stop of a device, on a thread of its own, so that the host can wait for it beside a
// stop signal and leave a device that does not return.
class DeviceCall {
public:
    enum Operation { Start, Stop };
    enum Outcome { Returned, Woken, TimedOut };
    using Clock = std::chrono::steady_clock;

    DeviceCall(const CRefPtr<IPelkDevice>& device, Operation operation);
    // Joins a call that returned; a call that was left keeps its thread to itself.
    ~DeviceCall();
    DeviceCall(const DeviceCall&) = delete;
    DeviceCall& operator=(const DeviceCall&) = delete;

    // Until the call returns, `until` passes (none: no end) or `wake` turns readable (-1: none).
    Outcome Wait(std::optional<Clock::time_point> until, int wake);
    Clock::time_point Began() const { return m_began; }
    // What the device answered, and the platform's last error after a refused Start.
    bool Result() const;
    std::string Reason() const;
    // Gives the call up: the host goes on without it.
    void Leave();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    Clock::time_point m_began;
};

} // namespace host
