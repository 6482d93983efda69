#pragma once

#include "plugin/CSettingsPageBase.h"
#include "utilities/CommPortSettings.h"

// The UDP Manager's settings page: the source serial port with its settings, the local UDP port and
// the list of remote hosts. The Simple UDP Manager shows it with the remote hosts hidden.
class CUdpManagerPage : public CSettingsPageBase {
public:
    enum {
        IDD = 146,
        IDC_LOCAL_PORT = 1000,
        IDC_SERIAL_PORT = 1002,
        IDC_HOST_LIST = 1011,
        IDC_ADD = 1012,
        IDC_DELETE = 1013,
        IDC_CLEAR = 1014,
        IDC_MODIFY = 1015,
        IDC_REMOTE_GROUP = 1016,
        IDC_SERIAL_SETTINGS = 1018,
    };

    explicit CUdpManagerPage(const char* settings);
    ~CUdpManagerPage() override;

    const char* GetSettingsString() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnModify();
    afx_msg void OnClear();

    CommPortSettings m_serialSettings;
    CListBox m_hostList;

    DECLARE_MESSAGE_MAP()
};
