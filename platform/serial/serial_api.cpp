// The Windows file and serial calls on port objects.
#include "serial/idle_pause.h"
#include "serial/port_table.h"
#include "serial/serial_port.h"
#include "serial/tty_channel.h"

#include <fw/last_error.h>
#include <fw/ports.h>

using fw::serial::SerialPort;

namespace {

// The returned reference keeps the port alive through the call, even if another thread closes the
// handle meanwhile.
std::shared_ptr<SerialPort> PortOf(HANDLE handle) {
    auto port = fw::FindKernel<SerialPort>(handle);
    if (!port)
        SetLastError(ERROR_INVALID_HANDLE);
    return port;
}

// Common path of the port calls: forget the empty look, find the port, run the call. Because
// forgetting comes first, ClearCommError has to note its own look after this returns.
template <class Call> BOOL OnPort(HANDLE handle, Call call) {
    fw::serial::ForgetEmptyLook();
    auto port = PortOf(handle);
    return port ? call(*port) : FALSE;
}

BOOL InvalidParameter() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Shared by ReadFile and WriteFile; it works on the FileObject base, so it needs no knowledge of
// serial ports.
template <class Move> BOOL Transfer(HANDLE file, LPDWORD done, LPOVERLAPPED overlapped, Move transfer) {
    fw::serial::ForgetEmptyLook();
    auto object = fw::FindKernel<fw::FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD moved = 0;
    BOOL ok = transfer(*object, moved);
    // Saved now because completing the OVERLAPPED calls SetEvent, which may change the last error;
    // it is put back before a failing return.
    DWORD error = ok ? 0 : GetLastError();
    // The count is reported on failure too, so a caller can see how much moved before the error.
    if (done)
        *done = moved;
    // Transfers complete at once; an OVERLAPPED only receives the outcome.
    if (overlapped)
        fw::CompleteOverlapped(overlapped, error, moved);
    if (!ok)
        SetLastError(error);
    return ok;
}

} // namespace

HANDLE CreateFileA(LPCSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD flags, HANDLE) {
    if (!name || creation != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string port = fw::serial::PortNameOf(name);
    auto entry = fw::serial::ResolvePort(name);
    if (!entry) {
        fw_SetLastErrorText(ERROR_FILE_NOT_FOUND, port + " is not mapped by a port or pair line");
        return INVALID_HANDLE_VALUE;
    }
    std::unique_ptr<fw::serial::Channel> channel = entry->end
                                                       ? fw::serial::OpenVirtualEnd(entry->end, name)
                                                       : fw::serial::TtyChannel::Open(entry->devicePath);
    if (!channel) {
        // The reason names the port, and the node that a port line maps it to.
        const std::string where = entry->end ? port : port + " (" + entry->devicePath + ")";
        fw_SetLastErrorText(GetLastError(), where + ": " + fw_LastErrorText());
        return INVALID_HANDLE_VALUE;
    }
    return fw::InsertKernelObject(
        std::make_shared<SerialPort>(std::move(channel), (flags & FILE_FLAG_OVERLAPPED) != 0));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    // A null buffer is accepted for a transfer of zero bytes.
    if (!buffer && toRead)
        return InvalidParameter();
    return Transfer(file, read, overlapped,
                    [&](fw::FileObject& object, DWORD& moved) { return object.Read(buffer, toRead, moved); });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
    if (!buffer && toWrite)
        return InvalidParameter();
    return Transfer(file, written, overlapped, [&](fw::FileObject& object, DWORD& moved) {
        return object.Write(buffer, toWrite, moved);
    });
}

// The handle is not looked at, because the outcome lives in the OVERLAPPED itself. The structure
// must stay valid until this returns.
BOOL GetOverlappedResult(HANDLE, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    if (!overlapped)
        return InvalidParameter();
    for (;;) {
        // Acquire pairs with the release store in CompleteOverlapped: once the status is no longer
        // pending, the count stored before it is visible too.
        auto status = static_cast<DWORD>(__atomic_load_n(&overlapped->Internal, __ATOMIC_ACQUIRE));
        if (status != ERROR_IO_PENDING) {
            if (transferred)
                *transferred =
                    static_cast<DWORD>(__atomic_load_n(&overlapped->InternalHigh, __ATOMIC_RELAXED));
            if (status != 0) {
                SetLastError(status);
                return FALSE;
            }
            return TRUE;
        }
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // The event is just a hint, and Internal decides. Waiting in slices of 100 ms means
        // completion is noticed even if another waiter consumed the signal; without a usable event
        // the loop polls every millisecond or so.
        if (!overlapped->hEvent || WaitForSingleObject(overlapped->hEvent, 100) == WAIT_FAILED)
            Sleep(1);
    }
}

BOOL GetCommState(HANDLE port, LPDCB dcb) {
    if (!dcb)
        return InvalidParameter();
    return OnPort(port, [&](SerialPort& p) { return p.GetState(*dcb); });
}

BOOL SetCommState(HANDLE port, LPDCB dcb) {
    if (!dcb)
        return InvalidParameter();
    return OnPort(port, [&](SerialPort& p) { return p.SetState(*dcb); });
}

BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue) {
    return OnPort(port, [&](SerialPort& p) { return p.Setup(inQueue, outQueue); });
}

BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts) {
    if (!timeouts)
        return InvalidParameter();
    return OnPort(port, [&](SerialPort& p) { return p.GetTimeouts(*timeouts); });
}

BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts) {
    if (!timeouts)
        return InvalidParameter();
    return OnPort(port, [&](SerialPort& p) { return p.SetTimeouts(*timeouts); });
}

BOOL PurgeComm(HANDLE port, DWORD flags) {
    return OnPort(port, [&](SerialPort& p) { return p.Purge(flags); });
}

BOOL EscapeCommFunction(HANDLE port, DWORD function) {
    return OnPort(port, [&](SerialPort& p) { return p.Escape(function); });
}

BOOL GetCommModemStatus(HANDLE port, LPDWORD status) {
    fw::serial::NoteLinesAsked();
    if (!status)
        return InvalidParameter();
    return OnPort(port, [&](SerialPort& p) { return p.ModemStatus(*status); });
}

// Reads into a local COMSTAT so the queue count is known even when the caller passes no `status`,
// and leaves the caller's structure untouched on failure.
BOOL ClearCommError(HANDLE port, LPDWORD errors, LPCOMSTAT status) {
    COMSTAT seen{};
    BOOL ok = OnPort(port, [&](SerialPort& p) { return p.ClearError(errors, &seen); });
    if (ok && status)
        *status = seen;
    // This must follow OnPort, which clears the note. A sleep that comes next on this thread can
    // then end when input arrives.
    if (ok && seen.cbInQue == 0)
        fw::serial::NoteEmptyLook(port);
    return ok;
}

BOOL GetCommMask(HANDLE port, LPDWORD mask) {
    if (!mask)
        return InvalidParameter();
    return OnPort(port, [&](SerialPort& p) { return p.GetMask(*mask); });
}

BOOL SetCommMask(HANDLE port, DWORD mask) {
    return OnPort(port, [&](SerialPort& p) { return p.SetMask(mask); });
}

// For an overlapped wait, FALSE with ERROR_IO_PENDING means that it started; GetOverlappedResult
// collects the outcome.
BOOL WaitCommEvent(HANDLE port, LPDWORD events, LPOVERLAPPED overlapped) {
    return OnPort(port, [&](SerialPort& p) { return p.WaitEvent(events, overlapped); });
}

BOOL fw_EndIdlePauses(HANDLE port) {
    return OnPort(port, [](SerialPort& p) { return p.EndIdlePauses(); });
}
