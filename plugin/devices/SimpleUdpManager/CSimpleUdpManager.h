#pragma once

#include "plugin/CPortRecovery.h"
#include "plugin/CSpyingSupportedImpl.h"
#include "common/IPelkDevice.h"
#include "plugin/devices/UdpManager/CUdpWorkerThread.h"
#include "utilities/CCommPort.h"
#include "utilities/CommPortSettings.h"

#include <winsock2.h>

#include <atomic>
#include <string>

// A request and answer service on a local UDP port: each datagram is written to the serial port, the
// port's answer is read once and sent back to the datagram's sender.
class CSimpleUdpManager : public IPelkDevice {
public:
    CSimpleUdpManager();
    // A device destroyed while running is stopped first.
    ~CSimpleUdpManager() override;

    const char* GetDisplayName() override { return m_displayName.c_str(); }
    int GetActiveLinkCount() override { return m_serialPortNumber != -1 ? 1 : 0; }
    const char* GetSettings() override { return m_settings.c_str(); }
    bool SetSettings(const char* settings) override;
    bool Start() override;
    bool Stop() override;
    int GetStatus() override { return m_serialPortNumber != -1 ? 0 : 3; }

    bool IsSpyingSupported() override { return m_spies.IsSpyingSupported(); }
    bool AddSpy(IDeviceSpyInterface* spy) override { return m_spies.AddSpy(spy); }
    bool RemoveSpy(IDeviceSpyInterface* spy) override { return m_spies.RemoveSpy(spy); }

    CSpyingSupportedImpl m_spies;
    std::atomic<SOCKET> m_socket;
    sockaddr_in m_peerAddress;
    int m_addressLength;
    std::string m_settings;
    int m_serialPortNumber;
    int m_localPort;
    std::string m_displayName;
    CCommPort m_serialPort;
    CommPortSettings m_serialSettings;
    CUdpWorkerThread m_thread;
    std::atomic<bool> m_stop;

private:
    static unsigned __stdcall ServerThreadEntry(void* device);
    void ServerThread();
    // One request: write it to the port, read the answer once, send that back to its sender.
    void Serve(CPortRecovery& recovery, char* buffer, int length);
    // False while the port is lost; tries it again, unless the device is stopping.
    bool PortReady(CPortRecovery& recovery);
    // After a failed write or read: a port whose status cannot be read either is reopened.
    void CheckPort(CPortRecovery& recovery);
    // While the port is lost: true when a request came within the wait.
    bool WaitForRequest(DWORD milliseconds);

    // For the request thread from Start to Stop: the name its lines carry and the port handle it writes
    // and reads (Stop closes the port to end a read that waits for an answer); only the thread
    // replaces the handle, when it reopens a lost port.
    std::string m_threadName;
    HANDLE m_threadPort;
    bool m_running;
};
