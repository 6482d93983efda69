/*
 * Edits a server's settings text in a dialog. Opening it fills in defaults and then overwrites
 * them with what a temporary device has parsed from the text; GetSettingsString builds a new text
 * from the controls. Serial settings have no controls here and live in a member that the settings
 * button's handling works on.
 */
#include "plugin/devices/TcpServer/CTcpServerPage.h"

#include "plugin/PluginHost.h"
#include "plugin/devices/TcpServer/CTcpServer.h"

CTcpServerPage::CTcpServerPage(const char* settings) : CSettingsPageBase(IDD, settings) {}

CTcpServerPage::~CTcpServerPage() {}

BOOL CTcpServerPage::OnInitDialog() {
    CDialog::OnInitDialog();
    FillPortList(IDC_SERIAL_PORT, IDC_SERIAL_SETTINGS);
    SetDlgItemInt(IDC_DATA_PORT, 5555);
    SetDlgItemInt(IDC_CONTROL_PORT, 0);
    CheckDlgButton(IDC_LINE_FOLLOW, BST_CHECKED);
    CheckDlgButton(IDC_READ_ONLY, BST_UNCHECKED);
    CheckDlgButton(IDC_WRITE_ONLY, BST_UNCHECKED);

    // The device itself reads the text; a text it refuses leaves the defaults.
    CTcpServer device;
    // This device is only a parser and is never started, so it opens no port or socket.
    if (device.SetSettings(m_settingsText.c_str())) {
        SelectPort(IDC_SERIAL_PORT, device.m_serialPortNumber);
        SetDlgItemInt(IDC_DATA_PORT, static_cast<UINT>(device.m_dataPort));
        SetDlgItemInt(IDC_CONTROL_PORT, static_cast<UINT>(device.m_controlPort));
        CheckDlgButton(IDC_LINE_FOLLOW, device.m_lineFollow ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_READ_ONLY, device.m_readOnly ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_WRITE_ONLY, device.m_writeOnly ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemText(IDC_INTERFACE, device.m_interfaceAddress.c_str());
        m_serialSettings = device.m_serialSettings;
    }
    return TRUE;
}

LRESULT CTcpServerPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProcWithSerialSettings(message, wParam, lParam, IDC_SERIAL_SETTINGS, m_serialSettings);
}

const char* CTcpServerPage::GetSettingsString() {
    const int serialPort = SelectedPort(IDC_SERIAL_PORT);
    // Text that is not a number reads as 0, which for the control port means that there is none.
    const int dataPort = static_cast<int>(GetDlgItemInt(IDC_DATA_PORT, nullptr, TRUE));
    const int controlPort = static_cast<int>(GetDlgItemInt(IDC_CONTROL_PORT, nullptr, TRUE));
    const int lineFollow = IsDlgButtonChecked(IDC_LINE_FOLLOW) == BST_CHECKED ? 1 : 0;
    const int readOnly = IsDlgButtonChecked(IDC_READ_ONLY) == BST_CHECKED ? 1 : 0;
    const int writeOnly = IsDlgButtonChecked(IDC_WRITE_ONLY) == BST_CHECKED ? 1 : 0;
    CString address;
    GetDlgItemText(IDC_INTERFACE, address);
    // The order has to match the one SetSettings reads, with the control port last. Data port 5555
    // and COM3 begin the text with "5555;3;".
    return KeepSettingsText(FormatText("%d;%d;%s;%d;%s;%d;%d;%d", dataPort, serialPort,
                                       m_serialSettings.ToString().c_str(), lineFollow,
                                       FieldText(address).c_str(), readOnly, writeOnly, controlPort));
}
