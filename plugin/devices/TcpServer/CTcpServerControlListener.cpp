/*
 * Handles the control port's connections for the owning server. It keeps client records with the
 * server's static helpers, passes received characters to the owner's serial port, and flags new
 * clients for the owner's serial thread, which does the sending.
 */
#include "plugin/devices/TcpServer/CTcpServerControlListener.h"

#include "plugin/WorkerGuard.h"
#include "plugin/devices/TcpServer/CTcpServer.h"
#include "plugin/devices/TcpServer/tClientInfo.h"

using LumicUtilities::SocketEvent;

// Once this destructor has finished, virtual calls no longer reach this class's OnSocketEvent,
// which is what frees the records.
CTcpServerControlListener::~CTcpServerControlListener() {
    CloseAll();
}

bool CTcpServerControlListener::OnSocketEvent(int event, int index, INT_PTR value, int, const char* data) {
    try {
        switch (event) {
        case SocketEvent::Accepted: {
            // Registered and flagged in one step, as the serial-port thread reads them.
            ListLock lock(*this);
            if (CTcpServer::RegisterClient(*this, static_cast<SOCKET>(value), data))
                m_clientJoined = true;
            break;
        }
        case SocketEvent::Disconnected:
        case SocketEvent::ClosedByOwner:
            delete CTcpServer::TakeRecord(*this, index);
            break;
        case SocketEvent::DataReceived: {
            // A read-only device drops control characters before they are applied or counted.
            if (!m_owner || m_owner->IsReadOnly())
                break;
            m_owner->ApplyControlData(data, static_cast<int>(value));
            CTcpServer::CountReceived(*this, index, static_cast<int>(value));
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // What was being handled is dropped and logged; the threads go on.
        LogCurrentException(m_owner ? m_owner->GetDisplayName() : "TcpServer");
    }
    return true;
}

void CTcpServerControlListener::OnNotice(int level, const char* text) {
    if (m_owner)
        m_owner->OnNotice(level, text);
}
