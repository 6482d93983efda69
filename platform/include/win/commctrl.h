// The common controls that the pages use: the tab control (list, tree and header views join later).
#pragma once

#include "win/user.h"

// Tab control styles, messages and item structures, with inline wrappers that pack typed arguments
// into WPARAM and LPARAM for SendMessageA. The wrappers keep no state: a result is what the window
// answers, cast back from LRESULT. The headers included at the end come after these definitions
// and can rely on them.
#define WC_TABCONTROLA "SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLA

// Unsigned, so the codes below wrap to the top of the 32-bit range: NM_CLICK is 0u - 2 =
// 0xFFFFFFFE. Compare them as UINT.
#define NM_FIRST 0u
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// Tab control.
#define TCS_SCROLLOPPOSITE 0x0001
// Shares its bit with TCS_RIGHT; TCS_VERTICAL decides which of the two is meant.
#define TCS_BOTTOM 0x0002
#define TCS_RIGHT 0x0002
#define TCS_MULTISELECT 0x0004
#define TCS_FLATBUTTONS 0x0008
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
// Zero names a default, so it can't be tested with &; check that TCS_BUTTONS is absent instead.
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_REMOVEIMAGE (TCM_FIRST + 42)
#define TCM_SETPADDING (TCM_FIRST + 43)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA

// Wraps like NM_FIRST: 0u - 550u is 0xFFFFFDDA, which makes TCN_SELCHANGE 0xFFFFFDD9.
#define TCN_FIRST (0u - 550u)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

// The TCIF_ bits in mask select which fields take part in a call; pszText needs TCIF_TEXT, for
// example.
typedef struct tagTCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMA, *LPTCITEMA;
typedef TCITEMA TCITEM;
typedef TCITEMA TC_ITEM;

typedef struct tagTCHITTESTINFO {
    POINT pt;
    UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;

extern "C++" {
FW_API void InitCommonControls();
}

inline int TabCtrl_GetItemCount(HWND tab) {
    return (int)SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0);
}
inline int TabCtrl_GetCurSel(HWND tab) {
    return (int)SendMessageA(tab, TCM_GETCURSEL, 0, 0);
}
inline int TabCtrl_SetCurSel(HWND tab, int i) {
    return (int)SendMessageA(tab, TCM_SETCURSEL, (WPARAM)i, 0);
}
// The cast to LPARAM drops const, so the compiler no longer guards the item against writes by the
// receiver.
inline int TabCtrl_InsertItem(HWND tab, int i, const TCITEMA* item) {
    return (int)SendMessageA(tab, TCM_INSERTITEMA, (WPARAM)i, (LPARAM)item);
}
inline BOOL TabCtrl_GetItemRect(HWND tab, int i, RECT* rect) {
    return (BOOL)SendMessageA(tab, TCM_GETITEMRECT, (WPARAM)i, (LPARAM)rect);
}
inline int TabCtrl_GetRowCount(HWND tab) {
    return (int)SendMessageA(tab, TCM_GETROWCOUNT, 0, 0);
}
// Here rect is both input and output: TRUE turns a display area into the window rectangle around
// it, FALSE does the reverse.
inline void TabCtrl_AdjustRect(HWND tab, BOOL larger, RECT* rect) {
    SendMessageA(tab, TCM_ADJUSTRECT, (WPARAM)larger, (LPARAM)rect);
}

#include "win/listview.h"
#include "win/subclass.h"
#include "win/updown.h"
