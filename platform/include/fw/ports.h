// The port table: which serial device or in-process port a name such as "COM3" opens.
#pragma once

#include "win/serial.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C++" {
// Maps a port name to a serial device node ("COM3" -> "/dev/ttyUSB0"). Replaces an earlier entry.
FW_API BOOL fw_MapPort(const char* name, const char* devicePath);
// Two in-process ports joined as a null-modem cable: data crosses, RTS drives the peer's CTS,
// DTR drives the peer's DSR and DCD. Fails when either name is taken or both are the same.
FW_API BOOL fw_CreateVirtualPair(const char* a, const char* b);
// Forgets a name; ports already open on it stay usable until closed.
FW_API void fw_RemovePort(const char* name);
// The names in the table, COM2 before COM10.
FW_API std::vector<std::string> fw_ListPorts();
// A reader that finds its port idle pauses until input, a hang-up or the port's close. A device that
// stops calls this after setting its stop flag: the port's paused readers wake at once, and later
// pauses on the port last only what they ask. False for a handle that is no open port.
FW_API BOOL fw_EndIdlePauses(HANDLE port);
}

namespace fw {

// One call made on a fake port, with its arguments.
struct FakePortCall {
    std::string function; // "SetCommState", "EscapeCommFunction", ...
    DWORD argument = 0;   // the DWORD argument, when the call has one (function code, flags, mask)
    DWORD argument2 = 0;  // a second DWORD argument (SetupComm's output queue)
    DCB dcb{};            // SetCommState's line state
    COMMTIMEOUTS timeouts{};
    std::string name; // CreateFileA's device name
};

// Test control of a fake port: the calls made on it, its input and output, and injected faults.
class FW_API FakePort {
public:
    virtual ~FakePort() = default;

    virtual std::vector<FakePortCall> Calls() const = 0;
    virtual std::size_t CountCalls(const char* function) const = 0;
    virtual void ClearCalls() = 0;
    // The line state last given to SetCommState (zero when none was).
    virtual DCB LastState() const = 0;

    // Bytes the port will read.
    virtual void Feed(const void* data, std::size_t length) = 0;
    virtual void Feed(const std::string& text) = 0;
    // Takes the bytes written to the port so far.
    virtual std::vector<uint8_t> TakeOutput() = 0;

    // The modem status word (MS_CTS_ON, ...) that GetCommModemStatus answers.
    virtual void SetModemStatus(DWORD status) = 0;
    // RTS and DTR as the port last set them.
    virtual bool Rts() const = 0;
    virtual bool Dtr() const = 0;

    // The next `count` calls of the function fail (-1: every call from now on; 0: none).
    virtual void FailCalls(const char* function, int count) = 0;
    // The device hangs up: every call on the open handle fails and blocked calls return.
    virtual void HangUp() = 0;
    // While absent, CreateFileA cannot open the port.
    virtual void SetPresent(bool present) = 0;
    virtual bool IsOpen() const = 0;
    // How many times the port was opened.
    virtual int OpenCount() const = 0;
    // How many readers wait now, idle, for the port's input (a pause that only input, a hang-up, the
    // port's close or its owner's stop ends).
    virtual int IdleReaders() const = 0;
};

} // namespace fw

extern "C++" {
// A fake port under the name, for unit tests; replaces an earlier entry. Null when the name is invalid.
FW_API std::shared_ptr<fw::FakePort> fw_CreateFakePort(const char* name);
}
