// What a serial port object drives: a terminal device, or an in-process virtual port.
// Every call may come from several threads at once; none blocks except the Wait calls.
#pragma once

#include "fw/ports.h"
#include "win/serial.h"

#include <cstddef>

namespace fw::serial {

// Why a port that another handle holds does not open.
inline constexpr const char* kInUse = "the port is in use by another process";

class Channel {
public:
    virtual ~Channel() = default;

    // Line parameters, and RTS and DTR as the control fields ask. False with the last error set.
    virtual bool ApplyState(const DCB& dcb) = 0;
    // EscapeCommFunction codes.
    virtual bool Escape(DWORD function) = 0;
    virtual bool ModemStatus(DWORD& status) = 0;
    // Queued input and output counts; false when the device is gone (hung up, unplugged).
    virtual bool Queues(DWORD& input, DWORD& output) = 0;
    virtual bool Purge(DWORD flags) = 0;

    // Non-blocking transfers: bytes moved (0 when none can move now), or -1 with the last error set.
    virtual long Read(void* buffer, std::size_t length) = 0;
    virtual long Write(const void* data, std::size_t length) = 0;

    // Return when the condition may hold, after at most `milliseconds` (-1: no limit), or at once
    // after Cancel. Callers check again.
    virtual void WaitReadable(int milliseconds) = 0;
    virtual void WaitWritable(int milliseconds) = 0;
    virtual void WaitModemChange(int milliseconds) = 0;
    // An idle reader's wait: returns when input may be queued, the device hangs up, after Cancel, or
    // once EndIdleWaits was called; no time limit.
    virtual void WaitIdle() = 0;
    // Ends idle waits now and makes later ones return at once.
    virtual void EndIdleWaits() = 0;

    // The handle was closed: wake every wait now and later, and give up the exclusive claim.
    virtual void Cancel() = 0;

    // Fake ports record each call; false makes the call fail. Others record nothing, so their
    // callers need not describe the call.
    virtual bool Records() const { return false; }
    virtual bool Observe(const FakePortCall& /*call*/) { return true; }
};

} // namespace fw::serial
