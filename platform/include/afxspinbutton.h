// The class library's wrapper of the up-down control.
#pragma once

#include "afxwin.h"
#include "win/updown.h"

// Drives an up-down control by sending it one UDM_ message per method. Range and position come in
// 16-bit and 32-bit forms, and the 32-bit ones are needed for values beyond a short.
class FW_API CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(UPDOWN_CLASSA, nullptr, style, rect, parent, id);
    }
    // The upper bound belongs in the low word: SetRange(0, 100) sends 0x00000064.
    void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELONG(upper, lower)); }
    void SetRange32(int lower, int upper) {
        SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
    }
    void GetRange32(int& lower, int& upper) const {
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    int SetPos(int position) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELONG(position, 0))); }
    int SetPos32(int position) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, position)); }
    int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
    int GetPos32() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
    CWnd* SetBuddy(CWnd* buddy) {
        // The answer is the buddy that was replaced. A null argument is passed on as a null
        // handle.
        return CWnd::FromHandle(reinterpret_cast<HWND>(
            SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
    }
    HWND GetBuddyHandle() const { return reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)); }
};
