#pragma once

#include "plugin/CSpyingSupportedImpl.h"
#include "plugin/CStoppablePortWrite.h"
#include "common/IPelkDevice.h"
#include "plugin/devices/UdpManager/CUdpWorkerThread.h"
#include "utilities/CCommPort.h"
#include "utilities/CommPortSettings.h"

#include <winsock2.h>

#include <atomic>
#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

// Joins one serial port to UDP: every chunk read from the port goes as one datagram to every remote
// host of the list; every datagram arriving on the local port is written to the port.
class CUdpManager : public IPelkDevice {
public:
    // One remote host and the socket that sends to it.
    struct tClient {
        tClient(const std::string& host, int port);
        ~tClient();
        tClient(const tClient&) = delete;
        tClient& operator=(const tClient&) = delete;
        // Only while it holds one.
        void CloseSocket();

        std::string Host;
        int Port;
        SOCKET m_socket;
        sockaddr_in m_address;
    };
    typedef boost::shared_ptr<tClient> ClientPtr;

    CUdpManager();
    // A device destroyed while running is stopped first.
    ~CUdpManager() override;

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
    std::atomic<SOCKET> m_listenSocket;
    sockaddr_in m_localAddress;
    int m_addressLength;
    std::string m_settings;
    int m_serialPortNumber;
    int m_localPort;
    std::vector<ClientPtr> m_remoteHosts;
    std::string m_displayName;
    CCommPort m_serialPort;
    CommPortSettings m_serialSettings;
    CUdpWorkerThread m_comPortThread;
    CUdpWorkerThread m_serverThread;
    std::atomic<bool> m_stop;

private:
    static unsigned __stdcall ComPortThreadEntry(void* device);
    static unsigned __stdcall ServerThreadEntry(void* device);
    void ComPortThread();
    void ServerThread();
    // Makes every remote host's socket and resolves its address; false, logged, at the first failure.
    bool OpenClientConnections();
    // Undoes a Start that failed part-way: nothing stays open.
    void AbandonStart();

    // The hosts the running serial-port thread sends to, fixed from Start to Stop.
    std::vector<ClientPtr> m_sendingTo;
    // The receiving thread's writes to the port, which Stop can wake when one does not end.
    CStoppablePortWrite m_portWrite;
    bool m_running;
};
