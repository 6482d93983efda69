/*
 * Lets the user pick the stream and the device index of a Spy, and turns both back into settings
 * text. The text is parsed by a temporary CSpy that is never started.
 */
#include "plugin/devices/Spy/CSpyPage.h"

#include "plugin/PluginHost.h"
#include "plugin/devices/Bridge/PageStreamSettings.h"
#include "plugin/devices/Spy/CSpy.h"

CSpyPage::CSpyPage(const char* settings) : CSettingsPageBase(IDD, settings) {}

CSpyPage::~CSpyPage() {}

BOOL CSpyPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // The device itself reads the text; a text it refuses leaves the page empty.
    CSpy device;
    if (device.SetSettings(m_settingsText.c_str())) {
        m_streamSettings = device.GetStreamSettings();
        m_deviceIndex = device.GetDeviceIndex();
        ShowStreamName(m_hWnd, IDC_STREAM_NAME, m_streamSettings);
        SetDlgItemInt(IDC_DEVICE_INDEX, static_cast<UINT>(m_deviceIndex), TRUE);
    }
    return TRUE;
}

LRESULT CSpyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_STREAM_SETTINGS)
        EditStreamSettingsOnPage(m_hWnd, IDC_STREAM_NAME, m_streamSettings);
    return result;
}

// The index is read from its field now, while the stream settings come from the member, as the
// dialog shows only a name for them. Stream settings "x" with index 2 give "x;2".
const char* CSpyPage::GetSettingsString() {
    m_deviceIndex = static_cast<int>(GetDlgItemInt(IDC_DEVICE_INDEX, nullptr, TRUE));
    return KeepSettingsText(FormatText("%s;%d", FieldText(m_streamSettings.c_str()).c_str(), m_deviceIndex));
}
