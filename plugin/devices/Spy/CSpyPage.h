#pragma once

#include "plugin/CSettingsPageBase.h"

#include <string>

// The Spy's settings page: the index of the device to watch and the stream the data goes to.
class CSpyPage : public CSettingsPageBase {
public:
    enum {
        IDD = 149,
        IDC_STREAM_NAME = 1007,
        IDC_STREAM_SETTINGS = 1017,
        IDC_DEVICE_INDEX = 1019,
    };

    explicit CSpyPage(const char* settings);
    ~CSpyPage() override;

    const char* GetSettingsString() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::string m_streamSettings;
    int m_deviceIndex = 0;
};
