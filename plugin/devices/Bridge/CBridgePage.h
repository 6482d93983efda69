#pragma once

#include "plugin/CSettingsPageBase.h"
#include "plugin/devices/Bridge/BridgeEndpointConfig.h"

// The Bridge's settings page: for each stream its settings, whether it is read-only, and the text and
// binary transformers of the chain whose output goes into it (the other endpoint's chain).
class CBridgePage : public CSettingsPageBase {
public:
    enum {
        IDD = 147,
        IDC_READ_ONLY_1 = 1005,
        IDC_READ_ONLY_2 = 1006,
        IDC_STREAM_NAME_1 = 1007,
        IDC_STREAM_NAME_2 = 1008,
        IDC_STREAM_SETTINGS_1 = 1017,
        IDC_STREAM_SETTINGS_2 = 1019,
        IDC_TEXT_INTO_1 = 1021,
        IDC_TEXT_INTO_2 = 1022,
        IDC_BINARY_INTO_1 = 1027,
        IDC_BINARY_INTO_2 = 1028,
    };

    explicit CBridgePage(const char* settings);
    ~CBridgePage() override;

    const char* GetSettingsString() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BridgeEndpointConfig m_endpoint1;
    BridgeEndpointConfig m_endpoint2;

private:
    void OnCommand(int id);
    // The properties dialog on the transformer at that place of the chain; a shorter chain has none.
    void EditTransformer(BridgeEndpointConfig& endpoint, size_t position);
};
