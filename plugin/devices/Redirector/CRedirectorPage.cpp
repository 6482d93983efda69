/*
 * Edits a redirector's two ports, their serial settings and the line mirroring choice. Opening the
 * page parses the settings text through a temporary device, and GetSettingsString builds a new
 * text from the controls and the two settings members.
 */
#include "plugin/devices/Redirector/CRedirectorPage.h"

#include "plugin/PluginHost.h"
#include "plugin/devices/Redirector/CRedirector.h"

CRedirectorPage::CRedirectorPage(const char* settings) : CSettingsPageBase(IDD, settings) {}

CRedirectorPage::~CRedirectorPage() {}

BOOL CRedirectorPage::OnInitDialog() {
    CDialog::OnInitDialog();
    FillPortList(IDC_PORT1, IDC_PORT1_SETTINGS);
    FillSecondPortList();
    CheckDlgButton(IDC_LINE_MIRRORING, BST_CHECKED);

    // The device itself reads the text; a text it refuses leaves the defaults.
    CRedirector device;
    // This device is never started, so it opens no port. Nothing is copied from it unless the
    // whole text was accepted.
    if (device.SetSettings(m_settingsText.c_str())) {
        SelectPort(IDC_PORT1, device.GetPort1());
        SelectPort(IDC_PORT2, device.GetPort2());
        CheckDlgButton(IDC_LINE_MIRRORING, device.GetLineMirroring() ? BST_CHECKED : BST_UNCHECKED);
        m_settings1 = device.GetSettings1();
        m_settings2 = device.GetSettings2();
    }
    return TRUE;
}

void CRedirectorPage::FillSecondPortList() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_PORT2);
    if (!list)
        return;
    if (IPluginHost* host = GetPluginHost())
        host->FillComPortCombo(list, 1);
    // Index 1 is the second entry, hence the need for two. Without a host the list gets no ports
    // here.
    if (::SendMessageA(list, CB_GETCOUNT, 0, 0) >= 2)
        ::SendMessageA(list, CB_SETCURSEL, 1, 0);
    else
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PORT2_SETTINGS), FALSE);
}

LRESULT CRedirectorPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result =
        WindowProcWithSerialSettings(message, wParam, lParam, IDC_PORT1_SETTINGS, m_settings1);
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_PORT2_SETTINGS) {
        if (IPluginHost* host = GetPluginHost())
            host->EditCommSettings(m_hWnd, &m_settings2);
    }
    return result;
}

const char* CRedirectorPage::GetSettingsString() {
    const int port1 = SelectedPort(IDC_PORT1);
    const int port2 = SelectedPort(IDC_PORT2);
    const int lineMirroring = IsDlgButtonChecked(IDC_LINE_MIRRORING) == BST_CHECKED ? 1 : 0;
    // Field order must match CRedirector::SetSettings: ports in fields 0 and 2, their settings in
    // 1 and 3, mirroring in 4. Ports 3 and 4 without mirroring give 3, settings, 4, settings, 0.
    return KeepSettingsText(FormatText("%d;%s;%d;%s;%d", port1, m_settings1.ToString().c_str(), port2,
                                       m_settings2.ToString().c_str(), lineMirroring));
}
