#pragma once

#include "plugin/CSettingsPageBase.h"
#include "utilities/CommPortSettings.h"

// The TcpServer's settings page: data and control ports, interface address, the source serial port
// with its settings, read-only, write-only and whether DTR/RTS follow the clients.
class CTcpServerPage : public CSettingsPageBase {
public:
    enum {
        IDD = 143,
        IDC_DATA_PORT = 1000,
        IDC_INTERFACE = 1001,
        IDC_SERIAL_PORT = 1002,
        IDC_CONTROL_PORT = 1003,
        IDC_LINE_FOLLOW = 1005,
        IDC_SERIAL_SETTINGS = 1018,
        IDC_READ_ONLY = 1020,
        IDC_WRITE_ONLY = 1021,
    };

    explicit CTcpServerPage(const char* settings);
    ~CTcpServerPage() override;

    const char* GetSettingsString() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CommPortSettings m_serialSettings;
};
