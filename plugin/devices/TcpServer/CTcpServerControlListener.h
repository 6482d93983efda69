#pragma once

#include "utilities/CSocketManager.h"

#include <atomic>

class CTcpServer;

// The control port of a TcpServer: its clients get the port's modem-line changes as characters and
// send characters that set the port's RTS and DTR.
class CTcpServerControlListener : public LumicUtilities::CSocketManager {
public:
    CTcpServerControlListener() : m_active(false), m_owner(nullptr), m_clientJoined(false) {}
    // Closes its clients here, while the records they hold can still be freed.
    ~CTcpServerControlListener() override;
    bool OnSocketEvent(int event, int index, INT_PTR value, int reserved, const char* data) override;
    // Its lines go to the owner's log.
    void OnNotice(int level, const char* text) override;

    std::atomic<bool> m_active; // started by Start and not yet closed by Stop
    CTcpServer* m_owner;
    // A client joined since the serial-port thread last looked: it sends every line again.
    std::atomic<bool> m_clientJoined;
};
