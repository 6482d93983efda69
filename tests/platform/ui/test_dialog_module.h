// A module with dialog templates of the tests' own, registered with the platform.
#pragma once

#include <fw/resources.h>

#include <cstring>

namespace uitest {

// 200: a child page with an edit, a number edit, a drop-down list, a check box and a button.
inline const char kPage[] = R"(# a test page
DIALOG 0 0 200 100
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 8 "MS Shell Dlg"
CONTROL 10 Static "Name" 4 4 40 8
CONTROL 11 Edit "" 50 4 80 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL 12 Edit "" 50 20 40 12 ES_NUMBER | WS_BORDER | WS_TABSTOP
CONTROL 13 ComboBox "" 50 36 80 60 CBS_DROPDOWNLIST | WS_TABSTOP
CONTROL 14 Button "Flag" 50 52 60 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL 15 Button "Go..." 140 4 50 14 WS_TABSTOP
CONTROL 16 ComboBox "" 50 68 80 60 CBS_DROPDOWN | WS_TABSTOP
)";

// 201: a modal dialog with OK and Cancel.
inline const char kModal[] = R"(DIALOG 0 0 120 60
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Ask"
CONTROL 20 Edit "" 4 4 100 12 WS_BORDER | WS_TABSTOP
CONTROL IDOK Button "OK" 4 40 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL IDCANCEL Button "Cancel" 60 40 50 14 WS_TABSTOP
)";

// 202: a dialog holding a tab control with a child page in it.
inline const char kTabs[] = R"(DIALOG 0 0 200 150
STYLE WS_CHILD | WS_VISIBLE
CONTROL 30 SysTabControl32 "" 0 0 200 150 WS_TABSTOP
)";

inline HMODULE Module() {
    static const FW_RESOURCE_ENTRY entries[] = {
        {nullptr, 5, 200, reinterpret_cast<const unsigned char*>(kPage),
         static_cast<unsigned>(std::strlen(kPage))},
        {nullptr, 5, 201, reinterpret_cast<const unsigned char*>(kModal),
         static_cast<unsigned>(std::strlen(kModal))},
        {nullptr, 5, 202, reinterpret_cast<const unsigned char*>(kTabs),
         static_cast<unsigned>(std::strlen(kTabs))},
    };
    static HMODULE module = fw_RegisterModule("ui-tests", entries, 3);
    return module;
}

} // namespace uitest
