/*
 * Shows a TcpClient's settings in a dialog and builds the settings text from it again. Opening the
 * dialog first fills the port and script lists and sets defaults, then overwrites them with the
 * values a temporary, never started CTcpClient parsed from the text. The serial settings have no
 * field of their own here and travel in m_serialSettings until the text is built.
 */
#include "plugin/devices/TcpClient/CTcpClientPage.h"

#include "plugin/PluginHost.h"
#include "plugin/devices/TcpClient/CTcpClient.h"
#include "utilities/CFileEnumerator.h"
#include "utilities/PathFunctions.h"

#include <commctrl.h>

bool tFillScriptsCombo::operator()(const WIN32_FIND_DATAA*, const char* fullPath) const {
    // The temporary string lives until the call ends, which is long enough because SendMessage
    // returns only after the list has handled the text.
    if (fullPath && GetPathExtension(fullPath) == "lua")
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetPathFileTitle(fullPath).c_str()));
    return true;
}

CTcpClientPage::CTcpClientPage(const char* settings) : CSettingsPageBase(IDD, settings) {}

CTcpClientPage::~CTcpClientPage() {}

BOOL CTcpClientPage::OnInitDialog() {
    CDialog::OnInitDialog();
    FillPortList(IDC_SERIAL_PORT, IDC_SERIAL_SETTINGS);
    SetDlgItemInt(IDC_DATA_PORT, 5555);
    SetDlgItemInt(IDC_CONTROL_PORT, 0);
    SetDlgItemText(IDC_HOST, "127.0.0.1");
    SetDlgItemInt(IDC_READ_TIMEOUT, 0);
    SendDlgItemMessage(IDC_READ_TIMEOUT_SPIN, UDM_SETBUDDY,
                       reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_READ_TIMEOUT)));
    // MAKELONG takes the upper limit first: the arrows move between 0 and 10000. A number typed
    // into the field is not held to that range.
    SendDlgItemMessage(IDC_READ_TIMEOUT_SPIN, UDM_SETRANGE, 0, MAKELONG(10000, 0));
    CheckDlgButton(IDC_LINE_FOLLOW, BST_CHECKED);
    CheckDlgButton(IDC_READ_ONLY, BST_UNCHECKED);
    CheckDlgButton(IDC_WRITE_ONLY, BST_UNCHECKED);

    // The empty entry stands for no script.
    HWND scripts = ::GetDlgItem(m_hWnd, IDC_SCRIPT);
    SendDlgItemMessage(IDC_SCRIPT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
    // The list must be filled before the stored script is looked up below, or nothing could be
    // found.
    CFileEnumerator walker(tFillScriptsCombo{scripts});
    walker.Walk("Scripts");

    // The device itself reads the text; a text it refuses leaves the defaults.
    CTcpClient device;
    if (device.SetSettings(m_settingsText.c_str())) {
        SelectPort(IDC_SERIAL_PORT, device.m_serialPortNumber);
        SetDlgItemInt(IDC_DATA_PORT, static_cast<UINT>(device.m_dataPort));
        SetDlgItemInt(IDC_CONTROL_PORT, static_cast<UINT>(device.m_controlPort));
        SetDlgItemText(IDC_HOST, device.m_host.c_str());
        SetDlgItemInt(IDC_READ_TIMEOUT, static_cast<UINT>(device.m_readTimeout));
        CheckDlgButton(IDC_LINE_FOLLOW, device.m_lineFollow ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_READ_ONLY, device.m_readOnly ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_WRITE_ONLY, device.m_writeOnly ? BST_CHECKED : BST_UNCHECKED);
        m_serialSettings = device.m_serialSettings;
        // By its whole name: "ab" never selects "abc".
        const LRESULT found = SendDlgItemMessage(IDC_SCRIPT, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(device.m_scriptName.c_str()));
        // A script whose file is no longer in the folder is not found, and the selection is left
        // alone.
        if (found != CB_ERR)
            SendDlgItemMessage(IDC_SCRIPT, CB_SETCURSEL, static_cast<WPARAM>(found));
    }
    return TRUE;
}

LRESULT CTcpClientPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Passes on the same serial settings that GetSettingsString writes out.
    return WindowProcWithSerialSettings(message, wParam, lParam, IDC_SERIAL_SETTINGS, m_serialSettings);
}

// The order must match the one CTcpClient::SetSettings reads, with the control port last. Data
// port 5555, COM3, line follow on, a time-out of 30 and script "hook" give
// "host;5555;3;<serial>;1;30;hook;0;0;0".
const char* CTcpClientPage::GetSettingsString() {
    const int serialPort = SelectedPort(IDC_SERIAL_PORT);
    const int dataPort = static_cast<int>(GetDlgItemInt(IDC_DATA_PORT, nullptr, TRUE));
    const int controlPort = static_cast<int>(GetDlgItemInt(IDC_CONTROL_PORT, nullptr, TRUE));
    const int readTimeout = static_cast<int>(GetDlgItemInt(IDC_READ_TIMEOUT, nullptr, TRUE));
    const int lineFollow = IsDlgButtonChecked(IDC_LINE_FOLLOW) == BST_CHECKED ? 1 : 0;
    const int readOnly = IsDlgButtonChecked(IDC_READ_ONLY) == BST_CHECKED ? 1 : 0;
    const int writeOnly = IsDlgButtonChecked(IDC_WRITE_ONLY) == BST_CHECKED ? 1 : 0;
    CString host, script;
    GetDlgItemText(IDC_HOST, host);
    GetDlgItemText(IDC_SCRIPT, script);
    return KeepSettingsText(FormatText("%s;%d;%d;%s;%d;%d;%s;%d;%d;%d", FieldText(host).c_str(), dataPort,
                                       serialPort, m_serialSettings.ToString().c_str(), lineFollow,
                                       readTimeout, FieldText(script).c_str(), readOnly, writeOnly,
                                       controlPort));
}
