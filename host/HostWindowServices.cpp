/*
 * Provides the host's window services: a modal dialog for serial settings and the filling of a
 * combo box with COM ports. EditCommSettings registers the dialog template on first use and passes
 * the caller's record to SerialDialogProc, which shows it in the controls and, on OK, reads them
 * back through a copy. The control numbers in the template, in Show and in Take must agree with
 * each other and with the enum in the header. Information pages and dialog translation are
 * accepted and ignored.
 */
#include "host/HostWindowServices.h"

#include "utilities/CommPortSettings.h"

#include <fw/ports.h>
#include <fw/resources.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {

namespace {

// The host's own serial settings dialog, kept as a template like the plug-in's.
const char kSerialDialog[] = R"(# serial port settings
DIALOG 0 0 220 180
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Serial port settings"
FONT 8 "MS Shell Dlg"
CONTROL IDC_STATIC Static "Port" 7 9 80 8
CONTROL 100 Static "" 95 9 60 8
CONTROL IDC_STATIC Static "Baud rate" 7 25 80 8
CONTROL 101 Edit "" 95 23 60 14 ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP
CONTROL IDC_STATIC Static "Data bits" 7 43 80 8
CONTROL 102 ComboBox "" 95 41 60 60 CBS_DROPDOWNLIST | WS_TABSTOP
CONTROL IDC_STATIC Static "Parity" 7 61 80 8
CONTROL 103 ComboBox "" 95 59 60 60 CBS_DROPDOWNLIST | WS_TABSTOP
CONTROL IDC_STATIC Static "Stop bits" 7 79 80 8
CONTROL 104 ComboBox "" 95 77 60 60 CBS_DROPDOWNLIST | WS_TABSTOP
CONTROL 105 Button "DTR on open" 7 95 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL 106 Button "RTS on open" 95 95 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL IDC_STATIC Static "Time-outs (ms): read interval" 7 111 110 8
CONTROL 107 Edit "" 125 109 40 12 ES_NUMBER | WS_BORDER | WS_TABSTOP
CONTROL IDC_STATIC Static "read multiplier, constant" 7 125 110 8
CONTROL 108 Edit "" 125 123 40 12 ES_NUMBER | WS_BORDER | WS_TABSTOP
CONTROL 109 Edit "" 170 123 40 12 ES_NUMBER | WS_BORDER | WS_TABSTOP
CONTROL IDC_STATIC Static "write multiplier, constant" 7 139 110 8
CONTROL 110 Edit "" 125 137 40 12 ES_NUMBER | WS_BORDER | WS_TABSTOP
CONTROL 111 Edit "" 170 137 40 12 ES_NUMBER | WS_BORDER | WS_TABSTOP
CONTROL IDOK Button "OK" 106 159 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL IDCANCEL Button "Cancel" 163 159 50 14 WS_TABSTOP
)";

HMODULE HostModule() {
    // A function-local static registers the template once, on the first call, and later calls
    // reuse the module.
    static HMODULE module = fw_RegisterDialogTextModule("ferrowind-host", kSerialDialogId, kSerialDialog);
    return module;
}

void AddItems(HWND dialog, int id, const char* const* texts, int count, int selected) {
    for (int i = 0; i < count; ++i)
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
    // An index outside the list, such as -1, leaves the combo box with nothing selected.
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// In these three lists the position is the stored value, for data bits less 5. Reordering or
// inserting a text changes what Show selects and what Take stores.
const char* const kDataBits[] = {"5", "6", "7", "8"};
// The order is that of the Win32 constants NOPARITY (0) to SPACEPARITY (4).
const char* const kParity[] = {"None", "Odd", "Even", "Mark", "Space"};
// Likewise ONESTOPBIT is 0, ONE5STOPBITS 1 and TWOSTOPBITS 2, so "2" is stored as 2 but "1" as 0.
const char* const kStopBits[] = {"1", "1.5", "2"};

void Show(HWND dialog, const CommPortSettings& s) {
    SetDlgItemTextA(dialog, 100, s.PortName.c_str());
    SetDlgItemInt(dialog, 101, static_cast<UINT>(s.BaudRate), FALSE);
    // Eight data bits select item 3, and Take adds the 5 back.
    AddItems(dialog, 102, kDataBits, 4, s.DataBits - 5);
    AddItems(dialog, 103, kParity, 5, s.Parity);
    AddItems(dialog, 104, kStopBits, 3, s.StopBits);
    CheckDlgButton(dialog, 105, s.DtrOnOpen ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 106, s.RtsOnOpen ? BST_CHECKED : BST_UNCHECKED);
    // The order must match controls 107 to 111: read interval, read multiplier, read constant,
    // write multiplier, write constant. Take relies on the same order.
    const DWORD timeouts[] = {s.Timeouts.ReadIntervalTimeout, s.Timeouts.ReadTotalTimeoutMultiplier,
                              s.Timeouts.ReadTotalTimeoutConstant, s.Timeouts.WriteTotalTimeoutMultiplier,
                              s.Timeouts.WriteTotalTimeoutConstant};
    for (int i = 0; i < 5; ++i)
        SetDlgItemInt(dialog, 107 + i, timeouts[i], FALSE);
}

// Reads the controls into the record; false (the record untouched) when a number is not one.
bool Take(HWND dialog, CommPortSettings& s) {
    BOOL ok = FALSE;
    const UINT baud = GetDlgItemInt(dialog, 101, &ok, FALSE);
    // ok is false for an empty or non-numeric field. The upper limit is the largest int, because
    // BaudRate is stored as one and a larger value would not fit.
    if (!ok || baud == 0 || baud > 0x7FFFFFFF) {
        MessageBoxA(dialog, "The baud rate must be a positive number.", "Serial port settings",
                    MB_OK | MB_ICONERROR);
        return false;
    }
    // The numbers are collected here first and copied to the record only after the last one has
    // passed, so a bad fifth field leaves the first four unstored as well.
    DWORD timeouts[5];
    for (int i = 0; i < 5; ++i) {
        timeouts[i] = GetDlgItemInt(dialog, 107 + i, &ok, FALSE);
        if (!ok) {
            MessageBoxA(dialog, "Time-outs must be numbers of milliseconds.", "Serial port settings",
                        MB_OK | MB_ICONERROR);
            return false;
        }
    }
    s.BaudRate = static_cast<int>(baud);
    s.DataBits = 5 + static_cast<int>(SendDlgItemMessageA(dialog, 102, CB_GETCURSEL, 0, 0));
    s.Parity = static_cast<int>(SendDlgItemMessageA(dialog, 103, CB_GETCURSEL, 0, 0));
    s.StopBits = static_cast<int>(SendDlgItemMessageA(dialog, 104, CB_GETCURSEL, 0, 0));
    s.DtrOnOpen = IsDlgButtonChecked(dialog, 105) == BST_CHECKED;
    s.RtsOnOpen = IsDlgButtonChecked(dialog, 106) == BST_CHECKED;
    s.Timeouts.ReadIntervalTimeout = timeouts[0];
    s.Timeouts.ReadTotalTimeoutMultiplier = timeouts[1];
    s.Timeouts.ReadTotalTimeoutConstant = timeouts[2];
    s.Timeouts.WriteTotalTimeoutMultiplier = timeouts[3];
    s.Timeouts.WriteTotalTimeoutConstant = timeouts[4];
    return true;
}

INT_PTR CALLBACK SerialDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer; messages that arrive earlier must not use
    // it, and only the OK branch reads it.
    auto* settings = reinterpret_cast<CommPortSettings*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // lParam is the record that EditCommSettings gave to DialogBoxParamA. It is kept in the
        // dialog's user slot for the later WM_COMMAND.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        Show(dialog, *reinterpret_cast<CommPortSettings*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // Starting from a copy carries over what the dialog cannot change, such as the port
            // name. If Take refuses, the dialog stays open with the user's input and the caller's
            // record is as before.
            CommPortSettings edited = *settings;
            if (Take(dialog, edited)) {
                *settings = edited;
                EndDialog(dialog, IDOK);
            }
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

// "COM12" -> 12; 0 for any other name.
int ComNumber(const std::string& name) {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0)
        return 0;
    // Every character after COM must be a digit, as atoi alone would read "COM1a" as 1. The cast
    // keeps isdigit defined for negative char values.
    for (size_t i = 3; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
    return std::atoi(name.c_str() + 3);
}

} // namespace

int EditCommSettings(HWND parent, CommPortSettings* settings) {
    // The same answer as a dialog that could not run, so callers have one failure value to test.
    if (!settings)
        return -1;
    return static_cast<int>(DialogBoxParamA(HostModule(), MAKEINTRESOURCE(kSerialDialogId), parent,
                                            SerialDialogProc, reinterpret_cast<LPARAM>(settings)));
}

// The flags are ignored and the box is not emptied first, so new items join those already in it.
int FillComPortCombo(HWND combo, int) {
    int count = 0;
    for (const std::string& name : fw_ListPorts()) {
        const int number = ComNumber(name);
        // Leaves out table names that are not COM and a number, and also COM0, whose number equals
        // the "no match" answer.
        if (number <= 0)
            continue;
        const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // CB_ERR and CB_ERRSPACE are negative; such an item was not added and is not counted.
        if (at < 0)
            continue;
        // The number goes to the index CB_ADDSTRING returned, not to count, since a sorted box may
        // insert the name anywhere.
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), number);
        ++count;
    }
    return count;
}

// The host embeds no pages: the arguments are unused and the answer is 0.
int AddInformationPage(const char*, HWND, HICON) {
    return 0;
}

// Texts are shown as the plug-in wrote them.
int LocalizeDialog(HWND) {
    return 0;
}

} // namespace host
