#pragma once

#include "plugin/CPortRecovery.h"
#include "utilities/CCommPort.h"

#include <atomic>
#include <string>
#include <vector>

// Kept by every device thread that reads a serial port: waits for queued bytes and reads them in one
// read, reopens the port after a communication error (and, while it stays away, once a second), and
// carries both sides of the modem-line character protocol of the control connections.
class CComPortReader {
public:
    // The device name heads the lines that tell of a lost port.
    CComPortReader(CCommPort* port, const std::atomic<bool>* stop, std::string deviceName = {});

    // True when a non-empty chunk was read: m_buffer holds it and m_count its length.
    bool ReadComPort();
    // For a thread that writes to a port nobody reads: a port whose status cannot be read is lost, and
    // a lost port is tried again once a second.
    void WatchPort();
    // Applies received line characters to this port's RTS and DTR.
    void ApplyLineCommands(const BYTE* data, int length);
    // The sending side, once per loop: reads the modem lines and, on the first pass or when a line
    // changed, puts into `text` the characters to send in one write (DCD, CTS, DSR order). False when
    // there is nothing to send.
    bool BuildLineChangeText(std::string& text);

    char m_lineChars[6];             // "012345"
    bool m_firstPass;                // no line-change text built yet
    BYTE m_currentLines[3];          // DCD, CTS, DSR as last read
    BYTE m_previousLines[3];         // the lines before the last read
    std::vector<BYTE> m_buffer;      // the chunk of the last successful read
    DWORD m_count;                   // its length
    const std::atomic<bool>* m_stop; // the owner's stop flag
    CCommPort* m_port;

private:
    // Queued input, 0 while closed, 4294967295 when the status query fails.
    DWORD QueuedCount();
    // After a communication error: a pause that Stop cuts short, then the port is closed and opened
    // again with its own settings.
    void Reopen(DWORD error);

    CPortRecovery m_recovery;
};
