/*
 * Runs the window of a settings page and the controls its serial-port variants share. CreatePage
 * must come first, because the list methods work on child controls of that window; FillPortList
 * must precede SelectPort and SelectedPort, which only look at entries already listed. The
 * settings text lives in the page, and callers get a pointer into it.
 */
#include "plugin/CSettingsPageBase.h"

#include "plugin/PluginHost.h"

#include <cstring>

CSettingsPageBase::CSettingsPageBase(UINT templateId, const char* settings)
    : m_settingsText(settings ? settings : ""), m_templateId(templateId) {}

CSettingsPageBase::~CSettingsPageBase() {
    // The window goes with the page, while the page's own handlers can still run.
    if (m_hWnd)
        DestroyWindow();
}

void CSettingsPageBase::CreatePage(HWND parent) {
    // A page whose window cannot be made is still handed out: the host sees a null handle.
    Create(m_templateId, CWnd::FromHandle(parent));
}

void CSettingsPageBase::FillPortList(int listId, int settingsButtonId) {
    HWND list = ::GetDlgItem(m_hWnd, listId);
    if (!list)
        return;
    // Without a host nothing is added, so a list that is still empty takes the branch that
    // disables the button.
    if (IPluginHost* host = GetPluginHost())
        host->FillComPortCombo(list, 1);
    if (::SendMessageA(list, CB_GETCOUNT, 0, 0) > 0)
        ::SendMessageA(list, CB_SETCURSEL, 0, 0);
    else
        ::EnableWindow(::GetDlgItem(m_hWnd, settingsButtonId), FALSE);
}

void CSettingsPageBase::SelectPort(int listId, int portNumber) {
    CString name;
    name.Format("COM%d", portNumber);
    // A start index of -1 makes the search cover the list from its first entry.
    const LRESULT found = SendDlgItemMessage(listId, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(name.GetString()));
    if (found != CB_ERR)
        SendDlgItemMessage(listId, CB_SETCURSEL, static_cast<WPARAM>(found));
}

int CSettingsPageBase::SelectedPort(int listId) const {
    const LRESULT selected = SendDlgItemMessage(listId, CB_GETCURSEL);
    // With nothing selected, CB_GETCURSEL gives CB_ERR (-1); asking for the data of that index
    // gives CB_ERR again, hence the -1.
    return static_cast<int>(SendDlgItemMessage(listId, CB_GETITEMDATA, static_cast<WPARAM>(selected)));
}

LRESULT CSettingsPageBase::WindowProcWithSerialSettings(UINT message, WPARAM wParam, LPARAM lParam,
                                                        int settingsButtonId, CommPortSettings& settings) {
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == settingsButtonId) {
        // The host gets the address of the caller's record, so that record must stay alive until
        // the call returns.
        if (IPluginHost* host = GetPluginHost())
            host->EditCommSettings(m_hWnd, &settings);
    }
    return result;
}

// Separators are dropped, not escaped: with ";" the input "a;b" becomes "ab".
std::string CSettingsPageBase::FieldText(const CString& text, const char* separators) {
    // A separator typed into a field would shift every field after it.
    std::string field;
    for (const char* p = text; *p; ++p)
        if (!std::strchr(separators, *p))
            field += *p;
    return field;
}

const char* CSettingsPageBase::KeepSettingsText(std::string text) {
    m_settingsText = std::move(text);
    return m_settingsText.c_str();
}
