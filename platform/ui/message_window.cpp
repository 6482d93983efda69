// The message box as a window: a modal dialog built from a template of the platform's own.
#include "fw/message_window.h"
#include "fw/resources.h"
#include "ui/window.h"

#include <cstring>
#include <string>

namespace fw::ui {

namespace {

// Shows a message box as an ordinary modal dialog. The entry point packs text and caption into a
// structure on its stack and passes it to the dialog procedure, which fills the controls when the
// dialog starts and ends it with the button's id. The template is text, registered as a module
// resource on first use.
constexpr unsigned kMessageBoxTemplate = 1;

const char kMessageBoxText[] = "DIALOG 0 0 160 52\n"
                               "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
                               "FONT 8 \"MS Shell Dlg\"\n"
                               "CONTROL 65535 Static \"\" 7 7 146 16\n"
                               "CONTROL IDOK Button \"OK\" 55 31 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n";

HMODULE Module() {
    // The entry refers to this text by pointer, so both are static. The size leaves out the
    // terminating null.
    static const FW_RESOURCE_ENTRY entries[] = {{nullptr, 5, kMessageBoxTemplate,
                                                 reinterpret_cast<const unsigned char*>(kMessageBoxText),
                                                 static_cast<unsigned>(sizeof kMessageBoxText - 1)}};
    static const HMODULE module = fw_RegisterModule("user32", entries, 1);
    return module;
}

// Borrowed pointers, valid because the modal call returns only after the box has closed.
struct BoxText {
    const char* text;
    const char* caption;
};

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* text = reinterpret_cast<const BoxText*>(lParam);
        SetWindowTextA(box, text->caption);
        // 0xFFFF is the 65535 given to the static control in the template.
        SetDlgItemTextA(box, 0xFFFF, text->text);
        return TRUE;
    }
    case WM_COMMAND:
        // IDCANCEL can arrive without a Cancel button, for example from Escape.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(box, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace

} // namespace fw::ui

int fw_MessageBoxWindowA(HWND owner, LPCSTR text, LPCSTR caption, UINT) {
    const fw::ui::BoxText box{text ? text : "", caption ? caption : "Error"};
    const INT_PTR result = DialogBoxParamA(fw::ui::Module(), MAKEINTRESOURCE(fw::ui::kMessageBoxTemplate),
                                           owner, fw::ui::BoxProc, reinterpret_cast<LPARAM>(&box));
    // A dialog that could not be created gives -1, which becomes 0, the failure value of
    // MessageBox.
    return result == -1 ? 0 : static_cast<int>(result);
}
