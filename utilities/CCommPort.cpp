#include "utilities/CCommPort.h"

#include <process.h>

#include <cstdio>
#include <cstring>

namespace {

// The modem events the monitor thread listens for, and those that change the status it keeps.
constexpr DWORD kMonitorMask = EV_CTS | EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING;
// EV_RING is left out, so a ring wakes the monitor without refreshing m_modemStatus.
constexpr DWORD kStatusEvents = EV_CTS | EV_DSR | EV_RLSD | EV_BREAK | EV_ERR;

bool UsesRtsCtsFlow(int flowControl) {
    return flowControl == 1 || flowControl == 3;
}

HANDLE OpenDevice(const char* name, bool overlapped) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
}

} // namespace

CCommPort::CCommPort()
    : m_stop(false), m_monitorRunning(false), m_dcb{}, m_modemStatus(0), m_monitorThread(nullptr),
      m_hPort(INVALID_HANDLE_VALUE), m_monitorPort(INVALID_HANDLE_VALUE) {
    InitializeCriticalSection(&m_writeLock);
    InitializeCriticalSection(&m_readLock);
}

CCommPort::~CCommPort() {
    // Close joins the monitor thread, which uses members of this object, so it has to come before
    // they are destroyed.
    Close();
    DeleteCriticalSection(&m_writeLock);
    DeleteCriticalSection(&m_readLock);
}

bool CCommPort::Open(const CommPortSettings& settings) {
    if (&settings != &m_settings)
        m_settings = settings;
    m_stop = false;
    m_modemStatus = 0;
    if (m_hPort != INVALID_HANDLE_VALUE)
        return false;

    char deviceName[260];
    int length = std::snprintf(deviceName, sizeof deviceName, "\\\\.\\%s", m_settings.PortName.c_str());
    if (length < 0 || length >= static_cast<int>(sizeof deviceName))
        return false; // a name that long names no port
    HANDLE port = OpenDevice(deviceName, m_settings.Monitor);
    if (port == INVALID_HANDLE_VALUE)
        port = OpenDevice(m_settings.PortName.c_str(), m_settings.Monitor);
    if (port == INVALID_HANDLE_VALUE)
        return false;
    bool configured;
    {
        std::lock_guard<std::mutex> guard(m_lineLock);
        m_hPort = port;
        configured = Configure();
    }
    if (!configured) {
        Close();
        return false;
    }
    SetDTR(m_settings.DtrOnOpen);
    SetRTS(m_settings.RtsOnOpen);
    PurgeComm(m_hPort, PURGE_TXCLEAR | PURGE_RXCLEAR);

    if (m_settings.Monitor) {
        if (!SetCommMask(m_hPort, kMonitorMask)) {
            Close();
            return false;
        }
        m_monitorPort = m_hPort;
        m_monitorThread =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, MonitorThread, this, 0, nullptr));
    }
    return true;
}

bool CCommPort::Configure() {
    std::memset(&m_dcb, 0, sizeof m_dcb);
    m_dcb.DCBlength = sizeof m_dcb;
    // Reading the current state first keeps the driver's values for fields not set below.
    if (!GetCommState(m_hPort, &m_dcb))
        return false;
    const bool parity = m_settings.Parity != 0;
    m_dcb.BaudRate = static_cast<DWORD>(m_settings.BaudRate);
    m_dcb.ByteSize = static_cast<BYTE>(m_settings.DataBits);
    m_dcb.Parity = static_cast<BYTE>(m_settings.Parity);
    m_dcb.StopBits = static_cast<BYTE>(m_settings.StopBits);
    m_dcb.fBinary = 1;
    m_dcb.fParity = parity ? 1 : 0;
    // A replacement character needs parity checking: with Parity 0, a configured ErrorChar is
    // ignored.
    const bool errorChar = parity && m_settings.ErrorChar != 0;
    m_dcb.fErrorChar = errorChar ? 1 : 0;
    m_dcb.ErrorChar = errorChar ? m_settings.ErrorChar : 0;
    // FlowControl 1 selects RTS/CTS, 2 selects XON/XOFF and 3 selects both; other values leave
    // both off.
    const bool rtsCts = UsesRtsCtsFlow(m_settings.FlowControl);
    m_dcb.fOutxCtsFlow = rtsCts ? 1 : 0;
    m_dcb.fRtsControl = rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    const bool xonXoff = m_settings.FlowControl == 2 || m_settings.FlowControl == 3;
    m_dcb.fOutX = xonXoff ? 1 : 0;
    m_dcb.fInX = xonXoff ? 1 : 0;
    m_dcb.fOutxDsrFlow = 0;
    m_dcb.fDtrControl = DTR_CONTROL_DISABLE;
    m_dcb.fDsrSensitivity = 0;
    m_dcb.fNull = 0;
    m_dcb.XonChar = 0x11;
    m_dcb.XoffChar = 0x13;
    // With an input queue of 4096 both limits are 1024: XOFF goes out when less than 1024 bytes
    // are free, and XON once fewer than 1024 are waiting.
    m_dcb.XonLim = static_cast<WORD>(m_settings.InQueue / 4);
    m_dcb.XoffLim = static_cast<WORD>(m_settings.InQueue / 4);
    m_dcb.EofChar = 0;
    m_dcb.EvtChar = 0;
    COMMTIMEOUTS timeouts = m_settings.Timeouts;
    return SetCommState(m_hPort, &m_dcb) &&
           SetupComm(m_hPort, static_cast<DWORD>(m_settings.InQueue),
                     static_cast<DWORD>(m_settings.OutQueue)) &&
           SetCommTimeouts(m_hPort, &timeouts);
}

void CCommPort::Close() {
    if (m_monitorThread)
        m_stop = true;
    HANDLE port = INVALID_HANDLE_VALUE;
    {
        std::lock_guard<std::mutex> guard(m_lineLock);
        if (m_hPort.load() != nullptr)
            port = m_hPort.exchange(INVALID_HANDLE_VALUE);
    }
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
    // Closing the port ends the monitor's wait; the thread is joined before the port can open again.
    if (m_monitorThread) {
        WaitForSingleObject(m_monitorThread, INFINITE);
        CloseHandle(m_monitorThread);
        m_monitorThread = nullptr;
    }
}

bool CCommPort::Write(const void* data, DWORD count) {
    DWORD written = 0;
    EnterCriticalSection(&m_writeLock);
    BOOL ok = WriteFile(m_hPort, data, count, &written, nullptr);
    LeaveCriticalSection(&m_writeLock);
    // False can also mean that part of the data went out, so a caller that repeats the whole block
    // may send bytes twice.
    return ok && written == count;
}

void CCommPort::SetControlLine(bool rts, bool on) {
    // Line commands arrive on other device threads than the one that may be reopening the port.
    std::lock_guard<std::mutex> guard(m_lineLock);
    const DWORD mode = on ? 1 : 0; // RTS_CONTROL_ENABLE / DTR_CONTROL_ENABLE, or DISABLE
    // Keeping the field in step with the line matters because SetCommState applies the whole
    // record: a stale RTS field would be put back when DTR changes, and the reverse.
    if (rts ? m_dcb.fRtsControl != mode : m_dcb.fDtrControl != mode) {
        if (rts)
            m_dcb.fRtsControl = mode;
        else
            m_dcb.fDtrControl = mode;
        SetCommState(m_hPort, &m_dcb);
    }
    EscapeCommFunction(m_hPort, rts ? (on ? SETRTS : CLRRTS) : (on ? SETDTR : CLRDTR));
}

void CCommPort::SetRTS(bool on) {
    if (UsesRtsCtsFlow(m_settings.FlowControl))
        return; // the handshake owns RTS
    SetControlLine(true, on);
}

void CCommPort::SetDTR(bool on) {
    SetControlLine(false, on);
}

bool CCommPort::GetModemLines(BYTE* lines) {
    if (m_hPort == INVALID_HANDLE_VALUE)
        return false;
    DWORD status;
    if (!m_settings.Monitor) {
        if (!GetCommModemStatus(m_hPort, &status))
            return false;
        m_modemStatus = status;
    } else {
        // With monitoring on, the answer is the status kept at the last status event, or zero if
        // none has come since Open. MS_RLSD_ON and MS_DSR_ON together give the bytes 1, 0, 1.
        status = m_modemStatus;
    }
    lines[0] = (status & MS_RLSD_ON) ? 1 : 0;
    lines[1] = (status & MS_CTS_ON) ? 1 : 0;
    lines[2] = (status & MS_DSR_ON) ? 1 : 0;
    return true;
}

unsigned __stdcall CCommPort::MonitorThread(void* port) {
    CCommPort* self = static_cast<CCommPort*>(port);
    // Nothing thrown below ends the process: the modem lines are then no longer watched.
    try {
        self->Monitor();
    } catch (...) {
        self->m_monitorRunning = false;
    }
    return 0;
}

void CCommPort::Monitor() {
    m_monitorRunning = true;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        m_monitorRunning = false;
        return;
    }
    const HANDLE port = m_monitorPort;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD mask = 0;
    bool pending = false;
    auto keepStatus = [&] {
        DWORD status;
        if ((mask & kStatusEvents) && GetCommModemStatus(port, &status))
            m_modemStatus = status;
    };
    // The stop flag is read once; afterwards the thread ends when a wait fails, as closing the port makes it.
    while (!m_stop) {
        // While a wait is outstanding no second one is started, since both would share the same
        // OVERLAPPED and mask.
        if (!pending) {
            if (WaitCommEvent(port, &mask, &overlapped)) {
                keepStatus();
                continue;
            }
            if (GetLastError() != ERROR_IO_PENDING)
                break;
            pending = true;
        }
        // The 500 ms limit brings the loop back to its m_stop test on a quiet line; pending stays
        // true, so the same wait is resumed.
        DWORD waited = WaitForSingleObject(event, 500);
        if (waited == WAIT_TIMEOUT)
            continue;
        if (waited != WAIT_OBJECT_0)
            break;
        DWORD transferred;
        // The mask is filled in only when the wait completes, so it is looked at after success
        // alone.
        if (GetOverlappedResult(port, &overlapped, &transferred, FALSE))
            keepStatus();
        pending = false;
    }
    // The platform still holds the OVERLAPPED and the mask: wait for it to let go.
    DWORD transferred;
    if (pending)
        GetOverlappedResult(port, &overlapped, &transferred, TRUE);
    CloseHandle(event);
    m_monitorRunning = false;
}
