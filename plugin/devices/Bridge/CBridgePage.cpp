/*
 * Lets the user edit a Bridge's settings in a dialog. OnInitDialog has a temporary CBridge read
 * the text and copies its two endpoints; the controls then change those copies through OnCommand,
 * and GetSettingsString joins them into one text again.
 */
#include "plugin/devices/Bridge/CBridgePage.h"

#include "plugin/devices/Bridge/CBridge.h"
#include "plugin/devices/Bridge/PageStreamSettings.h"
#include "plugin/devices/Bridge/TransformerPropertiesOnPage.h"
#include "transformers/TransformerFactory.h"

CBridgePage::CBridgePage(const char* settings) : CSettingsPageBase(IDD, settings) {}

CBridgePage::~CBridgePage() {}

BOOL CBridgePage::OnInitDialog() {
    CDialog::OnInitDialog();
    {
        // The device itself reads the text; a text it refuses leaves the defaults.
        CBridge device;
        if (device.SetSettings(m_settingsText.c_str())) {
            // The copy shares the transformers, so they outlive the temporary device.
            m_endpoint1 = device.GetEndpoint1();
            m_endpoint2 = device.GetEndpoint2();
            CheckDlgButton(IDC_READ_ONLY_1, m_endpoint1.ReadOnly ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(IDC_READ_ONLY_2, m_endpoint2.ReadOnly ? BST_CHECKED : BST_UNCHECKED);
            ShowStreamName(m_hWnd, IDC_STREAM_NAME_1, m_endpoint1.StreamSettings);
            ShowStreamName(m_hWnd, IDC_STREAM_NAME_2, m_endpoint2.StreamSettings);
        }
    }
    // An endpoint without a chain gets two transformers, in the positions 0 and 1 that the text
    // and binary buttons edit. With an empty chain those buttons would do nothing.
    for (BridgeEndpointConfig* endpoint : {&m_endpoint1, &m_endpoint2}) {
        if (endpoint->Transformers.empty()) {
            endpoint->Transformers.push_back(TransformerFactory::Create(1));
            endpoint->Transformers.push_back(TransformerFactory::Create(2));
        }
    }
    return TRUE;
}

LRESULT CBridgePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    // The base class handles the message first and its result is returned whatever OnCommand does.
    // Only the control id in the low word is looked at, not the notification code in the high
    // word.
    if (message == WM_COMMAND)
        OnCommand(LOWORD(wParam));
    return result;
}

void CBridgePage::OnCommand(int id) {
    switch (id) {
    case IDC_STREAM_SETTINGS_1:
        EditStreamSettingsOnPage(m_hWnd, IDC_STREAM_NAME_1, m_endpoint1.StreamSettings);
        break;
    case IDC_STREAM_SETTINGS_2:
        EditStreamSettingsOnPage(m_hWnd, IDC_STREAM_NAME_2, m_endpoint2.StreamSettings);
        break;
    case IDC_READ_ONLY_1:
        // Reads the box instead of flipping the field, so a repeated notification cannot put the
        // two out of step.
        m_endpoint1.ReadOnly = IsDlgButtonChecked(IDC_READ_ONLY_1) == BST_CHECKED;
        break;
    case IDC_READ_ONLY_2:
        m_endpoint2.ReadOnly = IsDlgButtonChecked(IDC_READ_ONLY_2) == BST_CHECKED;
        break;
    // Each group's transformers are the chain whose output goes into its stream: the other endpoint's.
    case IDC_TEXT_INTO_1:
        EditTransformer(m_endpoint2, 0);
        break;
    case IDC_BINARY_INTO_1:
        EditTransformer(m_endpoint2, 1);
        break;
    case IDC_TEXT_INTO_2:
        EditTransformer(m_endpoint1, 0);
        break;
    case IDC_BINARY_INTO_2:
        EditTransformer(m_endpoint1, 1);
        break;
    }
}

void CBridgePage::EditTransformer(BridgeEndpointConfig& endpoint, size_t position) {
    if (position >= endpoint.Transformers.size())
        return;
    // Held for the dialog's run, whatever the dialog does with the chain.
    const std::shared_ptr<ITransformer> transformer = endpoint.Transformers[position];
    if (transformer)
        EditTransformerProperties(*transformer, this);
}

const char* CBridgePage::GetSettingsString() {
    // The ";" yields the two fields that SetSettings requires, each with its own commas inside.
    // The joined string is a temporary, so a pointer into it would dangle after the return;
    // KeepSettingsText supplies the pointer instead.
    return KeepSettingsText(m_endpoint1.ToString() + ";" + m_endpoint2.ToString());
}
