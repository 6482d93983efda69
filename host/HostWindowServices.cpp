#include "host/HostWindowServices.h"

namespace host {

// Headless until the window layer offers dialogs and combo boxes.
int EditCommSettings(HWND, CommPortSettings*) {
    return 0;
}
int FillComPortCombo(HWND, int) {
    return 0;
}
int AddInformationPage(const char*, HWND, HICON) {
    return 0;
}
int LocalizeDialog(HWND) {
    return 0;
}

} // namespace host
