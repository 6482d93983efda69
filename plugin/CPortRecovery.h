#pragma once

#include "utilities/CCommPort.h"

#include <windows.h>

#include <string>

// A serial port that may go away while its device runs (a hang-up, an adapter pulled). Kept by the
// one thread that reads the port: the loss is logged once, the port is reopened with its own
// settings at most once a second, and its return is logged once. Writers of other threads see the
// port closed meanwhile and drop what they hold.
class CPortRecovery {
public:
    CPortRecovery(CCommPort& port, std::string deviceName);

    // The port failed with `error`: closes it at once (under the write lock, so no writer meets the
    // handle being replaced) and logs the loss.
    void Lost(DWORD error);
    // Reopens a lost port when a second has passed since it was lost or last tried; true once the
    // port is back.
    bool Retry();
    // The port was lost and has not come back yet.
    bool IsLost() const { return m_lost; }

private:
    bool Reopen();

    CCommPort& m_port;
    std::string m_deviceName;
    bool m_lost = false;
    DWORD m_lastTry = 0;
};
