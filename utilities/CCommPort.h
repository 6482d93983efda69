#pragma once

#include "utilities/CommPortSettings.h"

#include <windows.h>

#include <atomic>
#include <mutex>

// An open serial port with the settings it was opened with, its line state and two locks. The device
// layer uses the handle, the line state, the settings and both locks directly.
class CCommPort {
public:
    CCommPort();
    ~CCommPort();

    // Opens and configures the port; false when it cannot, or when the port is already open. Given
    // its own settings, it leaves them untouched, so other threads may read them meanwhile.
    bool Open(const CommPortSettings& settings);
    // Stops the monitor thread and closes the port; harmless on a closed port.
    void Close();
    // One write under the write lock; true when the port took every byte.
    bool Write(const void* data, DWORD count);
    void SetRTS(bool on);
    void SetDTR(bool on);
    // DCD, CTS, DSR (1 on, 0 off); false, with the bytes untouched, when the status cannot be read.
    bool GetModemLines(BYTE* lines);

    std::atomic<bool> m_stop;           // tells the monitor thread to end
    std::atomic<bool> m_monitorRunning; // set and cleared by the monitor thread
    DCB m_dcb;                          // the line state last set on the port
    std::atomic<DWORD> m_modemStatus;   // MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON
    HANDLE m_monitorThread;
    // INVALID_HANDLE_VALUE exactly when closed. Other device threads look at it while the reader
    // replaces it after the port was lost.
    std::atomic<HANDLE> m_hPort;
    CommPortSettings m_settings;  // the record given to the last Open
    CRITICAL_SECTION m_writeLock; // held around every write to the port
    CRITICAL_SECTION m_readLock;  // held by the reader while it waits for and reads queued bytes

private:
    CCommPort(const CCommPort&) = delete;
    CCommPort& operator=(const CCommPort&) = delete;

    // Reads the port's line state and sets it from the settings, then the queues and time-outs.
    bool Configure();
    static unsigned __stdcall MonitorThread(void* port);
    void Monitor();
    // Raises or lowers RTS or DTR: the control field (written back only when it changes), then the line.
    void SetControlLine(bool rts, bool on);

    HANDLE m_monitorPort;  // the handle the monitor thread waits on, fixed while it runs
    std::mutex m_lineLock; // the handle and the line state, between a reopen and line commands
};
