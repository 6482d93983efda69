#pragma once

#include "plugin/CSettingsPageBase.h"
#include "utilities/CommPortSettings.h"

#include <windows.h>

// The TcpClient's settings page: remote host, data and control ports, the source serial port with its
// settings, read-only, write-only, DTR/RTS following the connection, the read time-out and the script.
class CTcpClientPage : public CSettingsPageBase {
public:
    enum {
        IDD = 144,
        IDC_DATA_PORT = 1000,
        IDC_CONTROL_PORT = 1001,
        IDC_SERIAL_PORT = 1002,
        IDC_HOST = 1003,
        IDC_LINE_FOLLOW = 1005,
        IDC_READ_TIMEOUT = 1006,
        IDC_READ_TIMEOUT_SPIN = 1010,
        IDC_SCRIPT = 1014,
        IDC_SERIAL_SETTINGS = 1018,
        IDC_READ_ONLY = 1020,
        IDC_WRITE_ONLY = 1021,
    };

    explicit CTcpClientPage(const char* settings);
    ~CTcpClientPage() override;

    const char* GetSettingsString() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CommPortSettings m_serialSettings;
};

// Adds each script of the scripts folder to the script list: files whose extension is exactly "lua".
struct tFillScriptsCombo {
    HWND list;
    bool operator()(const WIN32_FIND_DATAA* entry, const char* fullPath) const;
};
