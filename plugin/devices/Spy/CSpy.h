#pragma once

#include "plugin/CSpyingNotSupportedImpl.h"
#include "common/IDataStream.h"
#include "common/IPelkDevice.h"
#include "plugin/devices/Bridge/CStreamPollThread.h"
#include "plugin/devices/Spy/CSpyCollector.h"

#include <string>

// Watches another device of the host, found by index, and writes every buffer that device reports
// to a stream. Refuses spies itself, so spies cannot be chained.
class CSpy : public IPelkDevice,
             public LumicUtilities::IDataStreamMessageCatcher,
             public IDeviceSpyInterface {
public:
    CSpy();
    // Stops the device first when it still runs.
    ~CSpy() override;

    const char* GetDisplayName() override { return m_displayName.c_str(); }
    int GetActiveLinkCount() override { return IsStreamOpen() ? 1 : 0; }
    const char* GetSettings() override { return m_settings.c_str(); }
    bool SetSettings(const char* settings) override;
    bool Start() override;
    bool Stop() override;
    int GetStatus() override { return IsStreamOpen() ? 0 : 3; }

    bool IsSpyingSupported() override { return m_spying.IsSpyingSupported(); }
    bool AddSpy(IDeviceSpyInterface* spy) override { return m_spying.AddSpy(spy); }
    bool RemoveSpy(IDeviceSpyInterface* spy) override { return m_spying.RemoveSpy(spy); }

    void OnMessage(int message, IDataStream* source, int param1, int param2) override;
    void OnSpyData(IPelkDevice* device, const unsigned char* data, int length, int direction, int reserved,
                   const char* label) override;

    const std::string& GetStreamSettings() const { return m_streamSettings; }
    int GetDeviceIndex() const { return m_deviceIndex; }

private:
    static unsigned __stdcall PollThread(void* device);
    bool IsStreamOpen() { return m_stream && m_stream->IsOpen(); }
    void SetCatcher(LumicUtilities::IDataStreamMessageCatcher* catcher);

    CSpyingNotSupportedImpl m_spying;
    CRefPtr<IDataStream> m_stream;
    std::string m_settings;
    std::string m_streamSettings;
    int m_deviceIndex = -1;
    std::string m_displayName;
    CStreamPollThread m_pollThread;
    // Writes what the watched device reports, so that device never waits for the stream.
    CSpyCollector m_collector;
    // The device registered with, held from Start to Stop so that Stop unregisters from that very
    // device even when the host's index has come to name another one.
    CRefPtr<IPelkDevice> m_target;
};
