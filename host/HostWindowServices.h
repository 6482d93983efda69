#pragma once

#include <windows.h>

class CommPortSettings;

namespace host {

// The host's services that need windows: the serial settings dialog, the port list of a combo box,
// embedded information pages and dialog translation.
int EditCommSettings(HWND parent, CommPortSettings* settings);
int FillComPortCombo(HWND combo, int flags);
int AddInformationPage(const char* title, HWND page, HICON icon);
int LocalizeDialog(HWND dialog);

} // namespace host
