#pragma once

#include <windows.h>

class CommPortSettings;

namespace host {

// The host's services that need windows: the serial settings dialog, the port list of a combo box,
// embedded information pages and dialog translation.

// The host's serial settings dialog (template kSerialDialogId of the host's module), modal over
// parent: OK writes the edited fields into the record, Cancel leaves it. Answers IDOK, IDCANCEL, or
// -1 when the dialog could not run (headless with nobody to answer it).
int EditCommSettings(HWND parent, CommPortSettings* settings);
// Adds every "COMn" of the port table, with n as the item's data; answers how many.
int FillComPortCombo(HWND combo, int flags);
int AddInformationPage(const char* title, HWND page, HICON icon);
int LocalizeDialog(HWND dialog);

// Controls of the serial settings dialog, for whoever answers it.
enum {
    kSerialDialogId = 1,
    kSerialPortName = 100,
    kSerialBaudRate = 101,
    kSerialDataBits = 102,
    kSerialParity = 103,
    kSerialStopBits = 104,
    kSerialDtrOnOpen = 105,
    kSerialRtsOnOpen = 106,
    kSerialReadInterval = 107, // then the read multiplier and constant, the write multiplier and constant
};

} // namespace host
