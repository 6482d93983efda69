// Platform extensions of the headless window system: who answers modal dialogs, the UI clock,
// and a window tree as text.
#pragma once

#include "win/user.h"

#include <functional>
#include <string>

namespace fw::ui {

enum class ModalKind { Dialog, MessageBox, FileOpen, FileSave, Color, Folder };

// One modal request. A dialog is answered by acting on its window until something calls EndDialog;
// the others by the result (IDOK, IDCANCEL, IDYES, ...), with path or color filled in when accepted.
struct ModalRequest {
    ModalKind kind = ModalKind::Dialog;
    HWND window = nullptr; // the modal dialog itself, or the owner of the other kinds
    int templateId = 0;    // the dialog's template, when it came from a numbered one
    std::string text;      // a message box's text, or the dialog's caption
    std::string caption;   // a message box's caption
    UINT type = 0;         // a message box's MB_ flags
    std::string path;      // in: initial file or folder; out: the chosen one
    COLORREF color = 0;    // in: initial colour; out: the chosen one
};

using Responder = std::function<INT_PTR(ModalRequest&)>;

// Installs the responder and returns the one it replaces. With none, modal calls fail at once
// (DialogBoxParamA returns -1, MessageBoxA returns 0) and say so on standard error.
FW_API Responder SetResponder(Responder responder);

// The UI clock that timers follow: GetTickCount plus an offset that tests may advance.
FW_API DWORD Now();
FW_API void AdvanceClock(DWORD milliseconds);

// Dispatches every posted message and due timer, without waiting; returns how many ran.
FW_API int PumpMessages();

// Pretends a key is held down (GetKeyState answers it) until released.
FW_API void SetKeyDown(int virtualKey, bool down);

// The window and its descendants, one line each: class, id, rectangle in the parent's client
// coordinates, text, state and items.
FW_API std::string DescribeWindowTree(HWND root);

// Called on the creating thread for every window right after its handle exists and before its
// first message; the class library attaches its objects here. Returns the hook it replaces.
using CreationHook = void (*)(HWND window);
FW_API CreationHook SetCreationHook(CreationHook hook);

// Called when the pointer comes to rest at a point (client coordinates) of a window; the class library
// shows its tool tips from here. Returns the hook it replaces.
using PointerRestHook = void (*)(HWND window, POINT point);
FW_API PointerRestHook SetPointerRestHook(PointerRestHook hook);

} // namespace fw::ui
