#pragma once

#include "common/IPelkDeviceSettingsPage.h"

#include <afxwin.h>

#include <string>

class CommPortSettings;

// What every settings page shares: a modeless child dialog with the page interface, the settings
// text it was given and formats back, Enter and Escape that neither close nor hide it, and the
// serial-port list and "Settings..." button of the pages that have a serial port.
class CSettingsPageBase : public CDialog, public IPelkDeviceSettingsPage {
public:
    HWND GetWindowHandle() override { return m_hWnd; }

    // Makes a page of the type on the plug-in's template, filled from the settings text (null: empty),
    // as a child of parent, with one reference for the caller.
    template <class TPage>
    static IPelkDeviceSettingsPage** Make(IPelkDeviceSettingsPage** page, HWND parent, const char* settings) {
        if (!page)
            return page;
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        TPage* made = new TPage(settings);
        made->CreatePage(parent);
        *page = made;
        made->AddRef();
        return page;
    }

protected:
    CSettingsPageBase(UINT templateId, const char* settings);
    ~CSettingsPageBase() override;

    void OnOK() override {}
    void OnCancel() override {}

    // The host fills the list; the first port is selected, or "Settings..." is disabled when there is none.
    void FillPortList(int listId, int settingsButtonId);
    // Selects the port by its exact name: "COM1" never selects "COM10". Unlisted: the selection stays.
    void SelectPort(int listId, int portNumber);
    // The port number of the selection; -1 with nothing selected.
    int SelectedPort(int listId) const;
    // The dialog's own handling, then the host's serial settings dialog on the record when the
    // "Settings..." button sends a command.
    LRESULT WindowProcWithSerialSettings(UINT message, WPARAM wParam, LPARAM lParam, int settingsButtonId,
                                         CommPortSettings& settings);
    // A field typed by the user, made safe to stand between the separators of a settings text.
    static std::string FieldText(const CString& text, const char* separators = ";");
    // Keeps the text as the page's settings text and returns it (valid until the next call).
    const char* KeepSettingsText(std::string text);

    std::string m_settingsText;

private:
    void CreatePage(HWND parent);
    UINT m_templateId;
};
