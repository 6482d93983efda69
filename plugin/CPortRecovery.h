#pragma once

#include "utilities/CCommPort.h"

#include <windows.h>

#include <string>

// Whether writers may write to the port: false only while it is closed, not while a reopen replaces
// its handle (that holds the write lock, which this waits for).
bool PortTakesWrites(CCommPort& port);

// A serial port that may go away while its device runs (a hang-up, an adapter pulled). Kept by the
// one thread that reopens the port: every loss is logged once, also one that the first reopen mends;
// a port that does not come back at once is tried again with its own settings once a second; every
// return is logged. Writers of other threads see the port closed meanwhile and drop what they hold.
class CPortRecovery {
public:
    CPortRecovery(CCommPort& port, std::string deviceName);

    // The port failed with `error`: closes it, logs the loss naming the error (unless it is already
    // known), and opens it again with its own settings. One that does not open stays closed.
    void Reopen(DWORD error);
    // Opens a lost port again when a second has passed since the last try; true once it is back.
    bool Retry();
    // The port was lost and has not come back yet.
    bool IsLost() const { return m_lost; }

private:
    // Under the write lock, so no writer meets the handle being replaced; `closed` runs between the
    // close and the open.
    template <class Closed> bool CloseAndOpen(Closed&& closed);
    void NoteLost(DWORD error);
    void NoteBack();

    CCommPort& m_port;
    std::string m_deviceName;
    bool m_lost = false;
    DWORD m_lastTry = 0;
};
