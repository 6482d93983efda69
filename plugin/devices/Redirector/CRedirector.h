#pragma once

#include "plugin/CSpyingSupportedImpl.h"
#include "plugin/CStoppablePortWrite.h"
#include "common/IPelkDevice.h"
#include "utilities/CCommPort.h"
#include "utilities/CommPortSettings.h"

#include <windows.h>

#include <atomic>
#include <string>

class CComPortReader;

// Joins two serial ports both ways, one thread per direction, and optionally mirrors each port's
// CTS and DSR onto the other port's RTS and DTR.
class CRedirector : public IPelkDevice {
public:
    CRedirector();
    // Stops the device first when it still runs.
    ~CRedirector() override;

    const char* GetDisplayName() override { return m_displayName.c_str(); }
    int GetActiveLinkCount() override;
    const char* GetSettings() override { return m_settings.c_str(); }
    bool SetSettings(const char* settings) override;
    bool Start() override;
    bool Stop() override;
    int GetStatus() override;

    bool IsSpyingSupported() override { return m_spying.IsSpyingSupported(); }
    bool AddSpy(IDeviceSpyInterface* spy) override { return m_spying.AddSpy(spy); }
    bool RemoveSpy(IDeviceSpyInterface* spy) override { return m_spying.RemoveSpy(spy); }

    // Drives target's RTS from source's CTS and target's DTR from source's DSR when they changed since
    // *last (4294967295: nothing seen yet, both are driven); false when source's status cannot be read.
    static bool CopyModemLines(HANDLE source, HANDLE target, DWORD* last);

    int GetPort1() const { return m_port1Number; }
    int GetPort2() const { return m_port2Number; }
    bool GetLineMirroring() const { return m_lineMirroring; }
    const CommPortSettings& GetSettings1() const { return m_settings1; }
    const CommPortSettings& GetSettings2() const { return m_settings2; }

private:
    // What one direction's thread needs: the port it reads, the port it writes, its end marker.
    struct Direction {
        Direction(CCommPort* from, CCommPort* to, int spyDirection, const char* label)
            : from(from), to(to), thread(nullptr), running(false), spyDirection(spyDirection), label(label) {}

        CCommPort* from;
        CCommPort* to;
        HANDLE thread;
        std::atomic<bool> running;
        // The writes to `to`, which Stop can wake when one does not end.
        CStoppablePortWrite write;
        int spyDirection;
        const char* label;
    };

    static unsigned __stdcall Port1Thread(void* device);
    static unsigned __stdcall Port2Thread(void* device);
    // Reads one chunk from the direction's port and hands it to the other port, then to the spies.
    void ForwardChunk(CComPortReader& reader, Direction& direction);
    // Thread 1's share of the loop: both line copies, with port 2 kept from being reopened meanwhile.
    void MirrorLines(DWORD& lastStatus1, DWORD& lastStatus2);
    bool StartThread(Direction& direction, unsigned(__stdcall* function)(void*));
    // Asks the running threads to end and joins them; wakes a write that does not end by itself.
    void StopThreads();
    void ClosePorts();
    void Log(int level, const char* format);

    CSpyingSupportedImpl m_spying;
    std::string m_settings;
    std::string m_displayName;
    std::string m_runningName; // the name the threads log with, taken at Start
    int m_port1Number;
    int m_port2Number;
    std::atomic<bool> m_lineMirroring; // read by thread 1 on every loop, set by SetSettings
    CCommPort m_port1;
    CCommPort m_port2;
    CommPortSettings m_settings1;
    CommPortSettings m_settings2;
    Direction m_direction1; // port 1 to port 2
    Direction m_direction2; // port 2 to port 1
    std::atomic<bool> m_stop;
};
