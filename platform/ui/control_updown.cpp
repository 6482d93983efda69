// The up-down control: keeps a position within a range and, with UDS_SETBUDDYINT, shows it as its
// buddy's text and reads it back from there. Its arrows, and with UDS_ARROWKEYS the arrow keys on it
// and on its buddy, step the position; UDS_ALIGNLEFT/RIGHT place it beside its buddy.
#include "ui/window.h"
#include "win/subclass.h"
#include "win/updown.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace fw::ui {

namespace {

struct UpDownData : ControlData {
    int lower = 100; // the control's own default range runs downwards
    int upper = 0;
    int position = 0;
    HWND buddy = nullptr;
    void Describe(std::string& line) const override {
        line += " range=" + std::to_string(lower) + ".." + std::to_string(upper);
        if (buddy)
            line += " buddy=#" + std::to_string(GetDlgCtrlID(buddy));
    }
};

int Clamp(const UpDownData& d, int value) {
    const int low = std::min(d.lower, d.upper), high = std::max(d.lower, d.upper);
    return std::clamp(value, low, high);
}

void ShowInBuddy(const Window& w, UpDownData& d) {
    if ((w.style & UDS_SETBUDDYINT) && d.buddy)
        SetWindowTextA(d.buddy, std::to_string(d.position).c_str());
}

// With UDS_SETBUDDYINT the buddy's text is the position: a number typed there is taken back.
void ReadFromBuddy(const Window& w, UpDownData& d) {
    if (!(w.style & UDS_SETBUDDYINT) || !d.buddy)
        return;
    char text[32] = {};
    GetWindowTextA(d.buddy, text, sizeof(text));
    std::string digits;
    for (const char* p = text; *p; ++p)
        if (*p != ',')
            digits += *p;
    d.position = Clamp(d, std::atoi(digits.c_str()));
}

// One step of the up arrow (towards the range's maximum, the upper end) or of the down arrow; at an
// end the position stays, or with UDS_WRAP goes round to the other end.
void Step(HWND handle, bool up) {
    WindowPtr w = Find(handle);
    if (!w)
        return;
    UpDownData& d = DataOf<UpDownData>(*w);
    ReadFromBuddy(*w, d);
    const int low = std::min(d.lower, d.upper), high = std::max(d.lower, d.upper);
    const bool increase = up == (d.upper >= d.lower);
    int next = d.position + (increase ? 1 : -1);
    if (next > high)
        next = (w->style & UDS_WRAP) ? low : high;
    else if (next < low)
        next = (w->style & UDS_WRAP) ? high : low;
    d.position = next;
    ShowInBuddy(*w, d);
}

// Arrow keys pressed in the buddy step the control instead (the subclass id is the control).
LRESULT CALLBACK BuddyProc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR control,
                           DWORD_PTR) {
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) &&
        IsWindow(reinterpret_cast<HWND>(control))) {
        Step(reinterpret_cast<HWND>(control), wParam == VK_UP);
        return 0;
    }
    return DefSubclassProc(buddy, message, wParam, lParam);
}

// The buddy gives up the width the control takes, and the control stands beside it, as high as it.
void AlignToBuddy(const Window& w, HWND buddy) {
    WindowPtr b = Find(buddy);
    if (!b || !(w.style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) || b->parent != w.parent)
        return;
    RECT r = b->rect;
    const int width = w.rect.right - w.rect.left;
    int x = 0;
    if (w.style & UDS_ALIGNLEFT) {
        x = r.left;
        r.left += width;
    } else {
        r.right -= width;
        x = r.right;
    }
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(buddy, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    SetWindowPos(w.handle, nullptr, x, r.top, width, r.bottom - r.top, flags);
}

HWND SetBuddy(Window& w, HWND buddy) {
    UpDownData& d = DataOf<UpDownData>(w);
    const HWND previous = d.buddy;
    const UINT_PTR self = reinterpret_cast<UINT_PTR>(w.handle);
    if (previous)
        RemoveWindowSubclass(previous, BuddyProc, self);
    d.buddy = IsWindow(buddy) ? buddy : nullptr;
    if (d.buddy) {
        if (w.style & UDS_ARROWKEYS)
            SetWindowSubclass(d.buddy, BuddyProc, self, 0);
        AlignToBuddy(w, d.buddy);
    }
    return previous;
}

LRESULT CALLBACK UpDownProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    switch (message) {
    case WM_CREATE:
        if (w->style & UDS_AUTOBUDDY)
            SetBuddy(*w, GetWindow(handle, GW_HWNDPREV));
        break;
    case WM_DESTROY:
        SetBuddy(*w, nullptr);
        break;
    case WM_KEYDOWN:
        if ((w->style & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
            Step(handle, wParam == VK_UP);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN: {
        // The up arrow is the upper half (the right half of a horizontal control).
        RECT client;
        GetClientRect(handle, &client);
        const bool up = (w->style & UDS_HORZ) ? GET_X_LPARAM(lParam) >= client.right / 2
                                              : GET_Y_LPARAM(lParam) < client.bottom / 2;
        Step(handle, up);
        return 0;
    }
    case UDM_SETRANGE:
        DataOf<UpDownData>(*w).upper = static_cast<SHORT>(LOWORD(lParam));
        DataOf<UpDownData>(*w).lower = static_cast<SHORT>(HIWORD(lParam));
        return 0;
    case UDM_SETRANGE32:
        DataOf<UpDownData>(*w).lower = static_cast<int>(wParam);
        DataOf<UpDownData>(*w).upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE: {
        UpDownData& d = DataOf<UpDownData>(*w);
        return MAKELONG(static_cast<WORD>(d.upper), static_cast<WORD>(d.lower));
    }
    case UDM_GETRANGE32: {
        UpDownData& d = DataOf<UpDownData>(*w);
        if (wParam)
            *reinterpret_cast<int*>(wParam) = d.lower;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = d.upper;
        return 0;
    }
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        UpDownData& d = DataOf<UpDownData>(*w);
        const int previous = d.position;
        d.position =
            Clamp(d, message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam));
        ShowInBuddy(*w, d);
        return previous;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        UpDownData& d = DataOf<UpDownData>(*w);
        ReadFromBuddy(*w, d);
        if (message == UDM_GETPOS32 && lParam)
            *reinterpret_cast<BOOL*>(lParam) = FALSE;
        return message == UDM_GETPOS ? MAKELONG(static_cast<WORD>(d.position), 0) : d.position;
    }
    case UDM_SETBUDDY: {
        HWND previous = SetBuddy(*w, reinterpret_cast<HWND>(wParam));
        ShowInBuddy(*w, DataOf<UpDownData>(*w));
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(DataOf<UpDownData>(*w).buddy);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    }
    return ControlDefault(handle, message, wParam, lParam);
}

} // namespace

} // namespace fw::ui

void fw_EnsureUpDownClass() {
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = fw::ui::UpDownProc;
        c.lpszClassName = UPDOWN_CLASSA;
        RegisterClassA(&c); // harmless when the class exists already
        return true;
    }();
    (void)registered;
}

namespace {
// Dialog templates name the class, so it exists as soon as the platform is loaded.
const struct UpDownRegistration {
    UpDownRegistration() { fw_EnsureUpDownClass(); }
} gUpDownRegistration;
} // namespace
