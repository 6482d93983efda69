/*
 * Shows one remote host and port for editing and hands them back through the public Host and Port.
 * The caller fills both before DoModal, OnInitDialog copies them into the controls, and OnOK
 * writes them back only once UsableHost accepts the host, so after a cancel or a refusal they
 * still hold what the caller set.
 */
#include "plugin/devices/UdpManager/CEditHostDlg.h"

#include "plugin/PluginHost.h"

#include <cctype>

namespace {

// Blanks end the host when the list is read back; "," and ";" separate entries and fields.
bool UsableHost(const std::string& host) {
    if (host.empty() || host.size() > CEditHostDlg::kMaxHostLength)
        return false;
    // isspace needs a non-negative value, hence the cast for characters above 127.
    for (char c : host)
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';')
            return false;
    return true;
}

} // namespace

CEditHostDlg::CEditHostDlg(CWnd* parent) : CDialog(IDD, parent), Port(0) {}

INT_PTR CEditHostDlg::DoModal() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return CDialog::DoModal();
}

BOOL CEditHostDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_HOST, Host.c_str());
    SetDlgItemInt(IDC_PORT, static_cast<UINT>(Port), TRUE);
    if (IPluginHost* host = GetPluginHost())
        host->LocalizeDialog(m_hWnd);
    return TRUE;
}

void CEditHostDlg::OnOK() {
    CString typed;
    GetDlgItemText(IDC_HOST, typed);
    const std::string host = typed.str();
    if (!UsableHost(host)) {
        AfxMessageBox(
            FormatText(TranslateFormat("The host [%s] cannot be used: it must not be empty, longer than "
                                       "511 characters or hold blanks, \",\" or \";\"."),
                       host.c_str())
                .c_str(),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    Host = host;
    // The port is read as signed, and text that is not a number gives 0.
    Port = static_cast<int>(GetDlgItemInt(IDC_PORT, nullptr, TRUE));
    CDialog::OnOK();
}
