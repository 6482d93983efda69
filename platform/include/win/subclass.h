// Window subclassing through the common controls: procedures chained in front of a window's own,
// independent of GWLP_WNDPROC, so that two subclassers never undo each other.
#pragma once

#include "win/user.h"

typedef LRESULT(CALLBACK* SUBCLASSPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR subclassId, DWORD_PTR refData);

extern "C++" {
// Installs proc (or, for a proc and id installed already, replaces its data); the newest runs first.
FW_API BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR subclassId, DWORD_PTR refData);
FW_API BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR subclassId);
// Hands the message on to the next procedure of the chain, and in the end to the window's own.
FW_API LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
