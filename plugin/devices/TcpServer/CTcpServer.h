#pragma once

#include "plugin/CSpyingSupportedImpl.h"
#include "common/IPelkDevice.h"
#include "plugin/devices/TcpServer/CTcpServerControlListener.h"
#include "utilities/CCommPort.h"
#include "utilities/CSocketManager.h"
#include "utilities/CommPortSettings.h"

#include <atomic>
#include <string>

class CComPortReader;
struct tClientInfo;

// Exposes one serial port to any number of TCP clients: every chunk read from the port goes to every
// data client, data from any client goes to the port; an optional control port carries modem lines.
class CTcpServer : public IPelkDevice, public LumicUtilities::CSocketManager {
public:
    using CTcpServerControlListener = ::CTcpServerControlListener;

    CTcpServer();
    // A device destroyed while running is stopped first.
    ~CTcpServer() override;

    const char* GetDisplayName() override { return m_displayName.c_str(); }
    int GetActiveLinkCount() override;
    const char* GetSettings() override { return m_settings.c_str(); }
    bool SetSettings(const char* settings) override;
    bool Start() override;
    bool Stop() override;
    int GetStatus() override;
    bool ShowInformationPages(bool show) override;

    bool IsSpyingSupported() override { return m_spies.IsSpyingSupported(); }
    bool AddSpy(IDeviceSpyInterface* spy) override { return m_spies.AddSpy(spy); }
    bool RemoveSpy(IDeviceSpyInterface* spy) override { return m_spies.RemoveSpy(spy); }

    bool OnSocketEvent(int event, int index, INT_PTR value, int reserved, const char* data) override;
    // The socket managers' lines (a dropped client, accepting that fails) go to the device's log.
    void OnNotice(int level, const char* text) override;
    // Applies characters from a control client to the port's RTS and DTR.
    void ApplyControlData(const char* data, int length);
    bool IsReadOnly() const { return m_readOnly; }
    // Makes and registers the record of a new client of either port; false when it was not registered
    // (the connection is then closed).
    static bool RegisterClient(LumicUtilities::CSocketManager& manager, SOCKET s, const char* peer);
    // Takes the record off a leaving client's entry, under the list lock; the caller frees it.
    static tClientInfo* TakeRecord(LumicUtilities::CSocketManager& manager, int index);
    // Adds to the received counter of a client that is registered and holds a record.
    static void CountReceived(LumicUtilities::CSocketManager& manager, int index, int length);

    CSpyingSupportedImpl m_spies;
    std::string m_settings;
    std::string m_interfaceAddress;
    int m_serialPortNumber;
    int m_dataPort;
    int m_controlPort;
    std::string m_displayName;
    bool m_readOnly;
    bool m_writeOnly;
    CCommPort m_serialPort;
    CommPortSettings m_serialSettings;
    bool m_lineFollow;
    HANDLE m_serialThread;
    std::atomic<bool> m_stop;
    CTcpServerControlListener m_controlListener;

private:
    static unsigned __stdcall ComThreadEntry(void* device);
    void ComThread();
    void CountSent(DWORD count);
    // The sending side of the control connections, once per pass.
    void SendLineChanges(CComPortReader& reader, std::string& text);
    void SetLinesForClients(bool on);

    std::atomic<bool> m_running;
};
