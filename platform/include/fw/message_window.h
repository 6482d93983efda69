// A message box that is a real window, for code that takes over the box's window while it runs
// (MessageBoxA itself only asks the responder). The box is a modal dialog ("#32770", the caption, a
// "Static" text with id 0xFFFF, then an "OK" button, id IDOK) that the responder answers as a dialog
// (template 0); the commands IDOK and IDCANCEL end it with their id.
#pragma once

#include "win/user.h"

extern "C++" {
FW_API int fw_MessageBoxWindowA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
}
