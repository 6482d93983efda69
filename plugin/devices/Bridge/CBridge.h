#pragma once

#include "plugin/CSpyingSupportedImpl.h"
#include "common/IDataStream.h"
#include "common/IPelkDevice.h"
#include "plugin/devices/Bridge/BridgeEndpointConfig.h"
#include "plugin/devices/Bridge/CStreamPollThread.h"

#include <string>

// Joins two data streams: a chunk read from one is shown to the spies, passed through that side's
// transformer chain and written to the other, unless the other side is read-only.
class CBridge : public IPelkDevice, public LumicUtilities::IDataStreamMessageCatcher {
public:
    CBridge();
    // Stops the device first when it still runs.
    ~CBridge() override;

    const char* GetDisplayName() override { return m_displayName.c_str(); }
    int GetActiveLinkCount() override;
    const char* GetSettings() override { return m_settings.c_str(); }
    bool SetSettings(const char* settings) override;
    bool Start() override;
    bool Stop() override;
    int GetStatus() override;
    bool ShowInformationPages(bool show) override;

    bool IsSpyingSupported() override { return m_spying.IsSpyingSupported(); }
    bool AddSpy(IDeviceSpyInterface* spy) override { return m_spying.AddSpy(spy); }
    bool RemoveSpy(IDeviceSpyInterface* spy) override { return m_spying.RemoveSpy(spy); }

    void OnMessage(int message, IDataStream* source, int param1, int param2) override;

    const BridgeEndpointConfig& GetEndpoint1() const { return m_endpoint1; }
    const BridgeEndpointConfig& GetEndpoint2() const { return m_endpoint2; }

private:
    static unsigned __stdcall PollThread(void* device);
    // Reads what the source holds and hands it on; every exception drops the chunk.
    void ForwardChunk(IDataStream* source, bool fromStream1);
    void SetCatchers(LumicUtilities::IDataStreamMessageCatcher* catcher);
    void CloseStreams();

    CSpyingSupportedImpl m_spying;
    CRefPtr<IDataStream> m_stream1;
    CRefPtr<IDataStream> m_stream2;
    BridgeEndpointConfig m_endpoint1;
    BridgeEndpointConfig m_endpoint2;
    std::string m_settings;
    std::string m_displayName;
    CStreamPollThread m_pollThread;
};
