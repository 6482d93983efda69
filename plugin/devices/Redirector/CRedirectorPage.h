#pragma once

#include "plugin/CSettingsPageBase.h"
#include "utilities/CommPortSettings.h"

// The Serial Redirector's settings page: the two serial ports, each with its settings, and whether
// modem lines are mirrored between them.
class CRedirectorPage : public CSettingsPageBase {
public:
    enum {
        IDD = 145,
        IDC_PORT1 = 1002,
        IDC_PORT2 = 1004,
        IDC_LINE_MIRRORING = 1005,
        IDC_PORT1_SETTINGS = 1018,
        IDC_PORT2_SETTINGS = 1019,
    };

    explicit CRedirectorPage(const char* settings);
    ~CRedirectorPage() override;

    const char* GetSettingsString() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CommPortSettings m_settings1;
    CommPortSettings m_settings2;

private:
    // The host fills the second list; its second port is selected, or its "Settings..." is disabled
    // when there are fewer than two.
    void FillSecondPortList();
};
