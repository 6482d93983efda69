#pragma once

#include "plugin/CSpyingSupportedImpl.h"
#include "common/IDataStream.h"
#include "plugin/CStoppablePortWrite.h"
#include "plugin/devices/TcpClient/ITcpClientScriptTarget.h"
#include "common/IPelkDevice.h"
#include "utilities/CCommPort.h"
#include "utilities/CommPortSettings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class CLuaVirtualMachine;
class CTcpClientScript;

// Joins one serial port to a remote TCP host through two streams: the data connection both ways and
// an optional control connection carrying modem-line characters. Reconnects lost connections,
// restarts the data connection after a read time-out, and tells an optional Lua script of
// connection events.
class CTcpClient : public IPelkDevice, public ITcpClientScriptTarget {
public:
    CTcpClient();
    // A device destroyed while running is stopped first.
    ~CTcpClient() override;

    const char* GetDisplayName() override { return m_displayName.c_str(); }
    int GetActiveLinkCount() override;
    const char* GetSettings() override { return m_settings.c_str(); }
    bool SetSettings(const char* settings) override;
    bool Start() override;
    bool Stop() override;
    int GetStatus() override;

    bool IsSpyingSupported() override { return m_spies.IsSpyingSupported(); }
    bool AddSpy(IDeviceSpyInterface* spy) override { return m_spies.AddSpy(spy); }
    bool RemoveSpy(IDeviceSpyInterface* spy) override { return m_spies.RemoveSpy(spy); }

    // Builds a fresh Lua state and runs "Scripts\<name>.lua" in it; true with no script name.
    bool LoadScript();
    void OnConnected();
    void OnDisconnected();
    void OnDisconnecting();
    void WriteToData(const char* data, int length) override;
    // The script state's last error text; empty when there is none.
    std::string LastScriptError();
    // The address scripts know the device by.
    void* ScriptHandle() override { return static_cast<void*>(this); }

    CSpyingSupportedImpl m_spies;
    std::string m_scriptName;
    std::string m_settings;
    int m_serialPortNumber;
    int m_dataPort;
    // The control port, the line flag and the read time-out may change while the device runs: the
    // threads take them on their next pass. The other fields wait for the next Start.
    std::atomic<int> m_controlPort;
    std::string m_host;
    std::string m_displayName;
    CommPortSettings m_serialSettings;
    std::atomic<bool> m_lineFollow;
    std::atomic<int> m_readTimeout;
    bool m_readOnly;
    bool m_writeOnly;

private:
    static unsigned __stdcall ComToTcpThreadEntry(void* device);
    static unsigned __stdcall TcpToComThreadEntry(void* device);
    void ComToTcpThread();
    // A chunk from the port to the data connection. A connection that lets it go is told of once,
    // with the bytes it did not take; `dropTold` is cleared by the next write that goes whole.
    void SendToData(const BYTE* data, int length, bool& dropTold);
    void TcpToComThread();
    // Closes the data connection and opens it again, with the events around it.
    void RestartAfterTimeout(int controlPort);
    // Points the control stream at the control port the settings name now (0: closes it); answers it.
    int FollowControlPort(int& inUse);
    void RaiseEvent(const char* name);
    // An event that Stop raises on the host's thread: held to Stop's time for script code.
    void RaiseStoppingEvent(const char* name);
    // "[name] script : error" for a script that failed to load or that the machine had to end.
    void LogScriptError();
    // Raises or drops RTS, then DTR, away from a reopen of the port.
    void SetLines(bool on);
    // Asks the threads to end and joins them, waking a port write or interrupting script code that
    // keeps one from ending.
    void JoinThreads();
    // Ends the threads' connects that wait for an answer, which would hold Stop for their time-out.
    void EndPendingConnects();
    void CloseAll();
    bool ReadTimedOut(DWORD lastData) const;

    // Held while the script or its machine is used or replaced: never two threads on one state.
    std::mutex m_scriptLock;
    std::unique_ptr<CTcpClientScript> m_script;
    std::unique_ptr<CLuaVirtualMachine> m_machine;
    CRefPtr<IDataStream> m_dataStream;
    CRefPtr<IDataStream> m_controlStream;
    CCommPort m_serialPort;
    // What the threads and their log lines use, fixed by Start: settings may change meanwhile.
    std::string m_runningName;
    std::string m_runningHost;
    std::string m_runningScript;
    int m_startControlPort;
    // Write-only, no thread reads the port: the thread that writes to it watches it, set by Start.
    bool m_writerWatchesPort = false;
    // The network-to-serial thread's writes to the port.
    CStoppablePortWrite m_portWrite;
    HANDLE m_comToTcpThread;
    HANDLE m_tcpToComThread;
    // The threads' end markers, cleared as the last thing each does.
    std::atomic<bool> m_comToTcpRunning;
    std::atomic<bool> m_tcpToComRunning;
    std::atomic<bool> m_stop;
    bool m_running;
};
