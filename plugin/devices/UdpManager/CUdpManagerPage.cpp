/*
 * Turns the settings text into dialog controls and back. OnInitDialog lets a temporary CUdpManager
 * read the text and copies its fields into the controls; from then on the list box itself holds
 * the remote hosts as "host : port" texts, which the button handlers change. GetSettingsString
 * gathers the controls into one text again. Host entries pass through FormatRemoteHostEntry and
 * ReadRemoteHostEntry, so page and device keep one format.
 */
#include "plugin/devices/UdpManager/CUdpManagerPage.h"

#include "plugin/PluginHost.h"
#include "plugin/devices/UdpManager/CEditHostDlg.h"
#include "plugin/devices/UdpManager/CUdpManager.h"
#include "plugin/devices/UdpManager/UdpSettingsText.h"

namespace {

constexpr int kDefaultLocalPort = 4444;

bool AskYesNo(const std::string& question) {
    return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace

BEGIN_MESSAGE_MAP(CUdpManagerPage, CSettingsPageBase)
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_BN_CLICKED(IDC_MODIFY, OnModify)
ON_LBN_DBLCLK(IDC_HOST_LIST, OnModify)
ON_BN_CLICKED(IDC_CLEAR, OnClear)
END_MESSAGE_MAP()

CUdpManagerPage::CUdpManagerPage(const char* settings) : CSettingsPageBase(IDD, settings) {}

CUdpManagerPage::~CUdpManagerPage() {
    // The window goes before the list-box object attached to one of its controls.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CUdpManagerPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // m_hostList must be attached to its control before the AddString calls below can reach it.
    m_hostList.SubclassDlgItem(IDC_HOST_LIST, this);
    FillPortList(IDC_SERIAL_PORT, IDC_SERIAL_SETTINGS);
    SetDlgItemInt(IDC_LOCAL_PORT, kDefaultLocalPort, TRUE);

    // The device itself reads the text; a text it refuses leaves the defaults.
    CUdpManager device;
    // The device is used only as a reader and is never started, so no port or socket is opened.
    if (device.SetSettings(m_settingsText.c_str())) {
        SelectPort(IDC_SERIAL_PORT, device.m_serialPortNumber);
        SetDlgItemInt(IDC_LOCAL_PORT, static_cast<UINT>(device.m_localPort), TRUE);
        m_serialSettings = device.m_serialSettings;
        for (const CUdpManager::ClientPtr& client : device.m_remoteHosts)
            m_hostList.AddString(FormatRemoteHostEntry(client->Host, client->Port).c_str());
    }
    return TRUE;
}

LRESULT CUdpManagerPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProcWithSerialSettings(message, wParam, lParam, IDC_SERIAL_SETTINGS, m_serialSettings);
}

void CUdpManagerPage::OnAdd() {
    CEditHostDlg dialog(this);
    dialog.Host = "127.0.0.1";
    dialog.Port = kDefaultLocalPort;
    if (dialog.DoModal() == IDOK)
        m_hostList.AddString(FormatRemoteHostEntry(dialog.Host, dialog.Port).c_str());
}

void CUdpManagerPage::OnDelete() {
    const int selected = m_hostList.GetCurSel();
    // GetCurSel gives -1 when nothing is selected.
    if (selected < 0)
        return;
    CString item;
    m_hostList.GetText(selected, item);
    if (AskYesNo(FormatText(TranslateFormat("Are you sure you want to delete host [%s]?"), item.GetString())))
        m_hostList.DeleteString(static_cast<UINT>(selected));
}

void CUdpManagerPage::OnModify() {
    const int selected = m_hostList.GetCurSel();
    if (selected < 0)
        return;
    CString item;
    m_hostList.GetText(selected, item);
    CEditHostDlg dialog(this);
    // An entry that does not read, or whose host is longer than the dialog accepts, is left as it
    // is and no dialog opens.
    if (!ReadRemoteHostEntry(item.str(), dialog.Host, dialog.Port, CEditHostDlg::kMaxHostLength))
        return;
    if (dialog.DoModal() != IDOK)
        return;
    // The host keeps its place in the list.
    m_hostList.DeleteString(static_cast<UINT>(selected));
    // InsertString puts the text at the given index even in a sorted list box, where AddString
    // would choose the place.
    m_hostList.InsertString(selected, FormatRemoteHostEntry(dialog.Host, dialog.Port).c_str());
}

void CUdpManagerPage::OnClear() {
    if (AskYesNo(TranslateFormat("Are you sure you want to delete all clients?")))
        m_hostList.ResetContent();
}

// With local port 4444, serial port 3 and hosts a and b on port 5000, the text is "4444;3;", the
// serial record, then ";a : 5000,b : 5000". The serial record comes from m_serialSettings, not
// from a control.
const char* CUdpManagerPage::GetSettingsString() {
    const int serialPort = SelectedPort(IDC_SERIAL_PORT);
    const int localPort = static_cast<int>(GetDlgItemInt(IDC_LOCAL_PORT, nullptr, TRUE));
    std::string hosts;
    const int count = m_hostList.GetCount();
    for (int i = 0; i < count; ++i) {
        CString item;
        m_hostList.GetText(i, item);
        if (i > 0)
            hosts += ",";
        hosts += item.str();
    }
    return KeepSettingsText(
        FormatText("%d;%d;%s;%s", localPort, serialPort, m_serialSettings.ToString().c_str(), hosts.c_str()));
}
