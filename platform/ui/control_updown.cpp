// The up-down control: keeps a position within a range and, with UDS_SETBUDDYINT, shows it as its
// buddy's text and reads it back from there.
#include "ui/window.h"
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

LRESULT CALLBACK UpDownProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    switch (message) {
    case WM_CREATE:
        if (w->style & UDS_AUTOBUDDY)
            DataOf<UpDownData>(*w).buddy = GetWindow(handle, GW_HWNDPREV);
        break;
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
        UpDownData& d = DataOf<UpDownData>(*w);
        HWND previous = d.buddy;
        d.buddy = reinterpret_cast<HWND>(wParam);
        ShowInBuddy(*w, d);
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
