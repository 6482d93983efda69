/*
 * Edits a stream's settings text in a modal dialog and builds a new stream from the accepted text.
 * The caller's function keeps an EditState on its stack and passes its address through the
 * dialog's creation parameter; the dialog procedure fills it on OK. The result is written only
 * after the dialog has ended with a stream made.
 */
#include "streams/StreamSettingsDialog.h"

#include "streams/InvalidStream.h"
#include "streams/StreamSettings.h"

#include <fw/resources.h>

#include <string>

namespace streams {

namespace {

const char kStreamDialog[] = R"(# stream settings
DIALOG 0 0 240 66
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Stream settings"
FONT 8 "MS Shell Dlg"
CONTROL IDC_STATIC Static "tcp:HOST:PORT, tcp-listen:[ADDRESS:]PORT, file:PATH or memory:NAME" 7 7 226 8
CONTROL 101 Edit "" 7 19 226 14 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL IDOK Button "OK" 126 45 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL IDCANCEL Button "Cancel" 183 45 50 14 WS_TABSTOP
)";

// The library is a module of its own: its dialog comes from its own resources.
HMODULE StreamModule() {
    // Being a function-local static, the template is registered once, on first use, and the same
    // handle serves later dialogs.
    static HMODULE module =
        fw_RegisterDialogTextModule("libLumicUtilities.so", kStreamDialogId, kStreamDialog);
    return module;
}

// The text carries the initial settings in and the accepted ones out; made stays empty unless OK
// succeeded.
struct EditState {
    std::string text;
    CRefPtr<IDataStream> made;
};

std::string EditText(HWND dialog) {
    HWND edit = GetDlgItem(dialog, kStreamSettingsEdit);
    const int length = GetWindowTextLengthA(edit);
    // One character more than the text, for the terminator GetWindowTextA writes: a text of 7
    // needs 8, and the resize below drops the extra one.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(edit, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

INT_PTR CALLBACK StreamDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer, so only the OK
    // branch, which comes later, uses it.
    auto* state = reinterpret_cast<EditState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetDlgItemTextA(dialog, kStreamSettingsEdit, reinterpret_cast<EditState*>(lParam)->text.c_str());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // A text the library cannot read (a separator in it would also break the settings of
            // the devices that carry it) is refused and the dialog stays open.
            const std::string text = EditText(dialog);
            CRefPtr<IDataStream> made = MakeStreamFromSettings(text);
            // The factory does not return null for a bad text, so failure is recognised by the
            // type of the object.
            if (dynamic_cast<InvalidStream*>(made.Get())) {
                MessageBoxA(dialog, made->GetName(), "Stream settings", MB_OK | MB_ICONERROR);
                return TRUE;
            }
            state->text = text;
            state->made = std::move(made);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

int EditStreamSettingsModal(const CRefPtr<IDataStream>& stream, CRefPtr<IDataStream>* result, HWND parent) {
    if (!result)
        return 0;
    EditState state;
    // A null stream, or one not derived from StreamBase, gives a null cast and the edit starts
    // empty.
    if (auto* known = dynamic_cast<StreamBase*>(stream.Get()))
        state.text = known->Settings();
    const INT_PTR answer = DialogBoxParamA(StreamModule(), MAKEINTRESOURCE(kStreamDialogId), parent,
                                           StreamDialogProc, reinterpret_cast<LPARAM>(&state));
    // A dialog that could not be created answers something other than IDOK, and so ends here like
    // Cancel.
    if (answer != IDOK || !state.made)
        return 0;
    *result = std::move(state.made);
    return 1;
}

} // namespace streams
