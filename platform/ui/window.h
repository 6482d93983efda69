// The headless window: what a window is, and the table its handles live in.
#pragma once

#include "kernel/handle_table.h"
#include "win/user.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fw::ui {

// State that a built-in control class keeps per window, and how it lists itself.
struct ControlData {
    virtual ~ControlData() = default;
    // Appends the control's own state (" checked", " items=[...]") to its line of a window tree.
    virtual void Describe(std::string& /*line*/) const {}
};

// A procedure chained in front of a window's own by SetWindowSubclass.
struct Subclass {
    LRESULT(CALLBACK* proc)(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) = nullptr;
    UINT_PTR id = 0;
    DWORD_PTR refData = 0;
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    std::string text;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{}; // in the parent's client coordinates (screen coordinates for top-level windows)
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children; // z-order: first is top
    WNDPROC proc = nullptr;
    std::vector<Subclass> subclasses; // the newest last; it sees a message first
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra; // window extra bytes (cbWndExtra), by LONG_PTR slots
    HFONT font = nullptr;
    bool destroying = false;
    // Dialogs.
    DLGPROC dialogProc = nullptr;
    LONG_PTR dialogResult = 0; // DWLP_MSGRESULT
    LONG_PTR dialogUser = 0;   // DWLP_USER
    bool dialogEnded = false;
    INT_PTR endResult = 0;
    int templateId = 0;
    int defaultId = IDOK;
    // Painting: rectangles invalidated since the window was last painted (for tests and drawing).
    std::vector<RECT> invalid;
    int invalidations = 0;
    std::unique_ptr<ControlData> data;
};

using WindowPtr = std::shared_ptr<Window>;

HandleTable<Window>& Windows();
WindowPtr Find(HWND handle);
inline HWND ToHandle(uint64_t value) {
    return reinterpret_cast<HWND>(value);
}

// Non-client extents of a window from its styles (border, frame, caption).
RECT NonClient(DWORD style, DWORD exStyle);

// The screen position of a window's client origin.
POINT ClientOrigin(const Window& window);

// Delivers a message to the window's subclass chain, which ends in its own procedure.
LRESULT Deliver(const WindowPtr& window, UINT message, WPARAM wParam, LPARAM lParam);

// Sends a WM_COMMAND notification to a control's parent.
void NotifyParent(const Window& control, WORD code);

// Built-in classes register their window procedures once, before the first window is made.
void EnsureBuiltinClasses();
struct BuiltinClass {
    const char* name;
    WNDPROC proc;
};
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);

// Data of a window of one's own class, made on first use.
template <class T> T& DataOf(Window& window) {
    if (!window.data)
        window.data = std::make_unique<T>();
    return static_cast<T&>(*window.data);
}

// CreateWindowExA, with a step that fills the new window in before its first message.
HWND CreateWindowWith(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param,
                      const std::function<void(Window&)>& prepare);
std::vector<HWND> TopLevelWindows();
// Hands a resting pointer to the hook, when one is set.
void PointerRests(HWND window, POINT point);
void KillWindowTimers(HWND window);

// What a person's pick does to a combo box or list box (drop down, select, close) and a tab control.
bool PickListItem(HWND control, int index);
bool SelectTabItem(HWND tab, int index);
// The screen rectangle of a tab's header, for clicking it.
bool TabItemRect(HWND tab, int index, RECT& rect);

// The default procedure of a control: a new text is also shown.
LRESULT ControlDefault(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the responder; -1 (and a complaint on standard error) when there is none.
struct ModalRequest;
INT_PTR AskModal(ModalRequest& request, const char* what);

// Copies text to a caller's buffer of size bytes, terminated; returns the characters copied.
int CopyOut(const std::string& text, char* buffer, int size);

// Reports a misuse that would hang or crash on Windows, loudly.
void Complain(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace fw::ui
