// The window subset: windows, messages, dialogs and the standard controls, headless.
#pragma once

#include "win/types.h"

// Declares the windowing interface as C structs, numeric constants and functions, without
// implementing them. A program registers a window class that names a procedure, creates windows of
// that class, and receives their messages in that procedure. SendMessageA calls the procedure
// directly, while posted messages wait until GetMessageA and DispatchMessageA deliver them.
// Controls work the same way: a parent sends them control-specific messages and gets their
// notifications back in WM_COMMAND or WM_NOTIFY. Unsuffixed names are macros for the ANSI
// functions, so they also rename same-named identifiers in code that includes this header.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Unlike a WNDPROC, it returns TRUE for a message it handled and FALSE to request default
// handling. For most messages the actual result is stored through DWLP_MSGRESULT before returning
// TRUE.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Optional for SetTimer: with a null procedure the expiry reaches the window procedure as WM_TIMER
// instead.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Return nonzero to continue the enumeration; zero stops it.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

// Template shared by the windows of a class. Storage requested in cbWndExtra belongs to each
// window and is reached through non-negative GetWindowLongPtrA indexes, so it must cover the
// highest offset used.
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Takes a brush handle or a system colour index plus one cast to HBRUSH. COLOR_BTNFACE is 15,
    // so it is passed as 16; the extra one keeps colour index 0 distinct from a null brush.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA;

// Reaches the window in the lParam of WM_NCCREATE and WM_CREATE, with lpCreateParams holding the
// last argument of CreateWindowExA. The fields run in the reverse order of those arguments, cy
// before cx and y before x, so a positional initializer is easy to get wrong.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

// Passed by pointer with WM_WINDOWPOSCHANGING, where a handler may edit the fields to alter the
// move, and with WM_WINDOWPOSCHANGED, where the move has already happened.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

// Common header of the WM_NOTIFY structures. It must remain the first member of any larger
// notification structure, because the receiver reads code through this type before casting lParam
// to the specific one.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

// Filled by BeginPaint and handed back unchanged to EndPaint. A nonzero fErase means the
// background has not been erased and the painting code should do it.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// The control type, ids and item data are inputs; the WM_MEASUREITEM handler answers by writing
// itemWidth and itemHeight.
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
// A request to close, not a notice: default handling destroys the window, while a handler that
// returns without doing so keeps it open.
#define WM_CLOSE 0x0010
// Makes GetMessageA return 0 and thereby ends the loop. It is requested with PostQuitMessage,
// whose exit code arrives in wParam.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
// First chance to attach per-window state; returning FALSE abandons the creation, and
// CreateWindowExA then returns null.
#define WM_NCCREATE 0x0081
// Sent after WM_DESTROY, when child windows are already gone, which makes it the place to release
// state that earlier teardown messages still use.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCPAINT 0x0085
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// Sent once the controls exist but before the dialog is shown. Returning TRUE lets the system set
// the initial focus; return FALSE after setting it yourself.
#define WM_INITDIALOG 0x0110
// For a control, wParam packs the id in the low word and the notification code in the high word,
// and lParam is the control's handle. EN_CHANGE from control 5 therefore arrives as 0x03000005.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// The handler for this family returns a brush for the background, and that brush must outlive the
// call because the control paints with it afterwards.
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MOUSEWHEEL 0x020A
// Numbers from here up to WM_APP belong to the window class, so one value can mean different
// things to different windows. DM_GETDEFID, for example, is this very number when sent to a
// dialog.
#define WM_USER 0x0400
#define WM_APP 0x8000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER plus WS_DLGFRAME. Test it with (style & WS_CAPTION) == WS_CAPTION, since a
// nonzero result alone is also true of a window that just has a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. The bit is read as
// group or tab stop on a control and as a caption button on a window with a system menu.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes no bits, so it cannot be detected by masking.
#define WS_OVERLAPPEDWINDOW                                                                                  \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
// Lets dialog navigation descend into this window's children; without it, Tab treats a nested
// container as a single item.
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L

// The cast is needed because 0x80000000 does not fit a 32-bit int and would otherwise be unsigned.
// The result is the lowest int, which no ordinary coordinate uses.
#define CW_USEDEFAULT ((int)0x80000000)

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
// Also decides the template's layout: with this bit set, font fields follow the title, and a
// reader that ignores it misplaces the controls behind them.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
// Equals 0x48 and contains DS_SETFONT, so a test for that bit succeeds for both. Recognizing the
// shell font requires comparing both bits.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Dialog and message-box results and command ids.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
// Shared by controls that need no individual access, so looking up this id cannot single one out.
// In a 16-bit id field it reads as 0xFFFF.
#define IDC_STATIC (-1)

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
// The button sets are numbers, not flags, so mask before comparing: MB_YESNO | MB_ICONWARNING is
// 0x34, and 0x34 & 0x0F gives 4, MB_YESNO. The icons need the same care, as 0x30 contains both
// 0x10 and 0x20.
#define MB_TYPEMASK 0x0000000FL

// SetWindowPos, ShowWindow, GetWindow, GetWindowLong, RedrawWindow.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Needed after changing frame styles through SetWindowLongA: it forces WM_NCCALCSIZE even when the
// size stays the same, so the client area matches the new frame.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

// These are sentinels rather than real windows. HWND_TOP and HWND_DESKTOP are both null, so the
// parameter receiving the value decides which is meant.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_DESKTOP ((HWND)0)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// Negative indexes select fields the system keeps for each window; indexes from 0 upwards are byte
// offsets into the window's extra storage.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
// Use these with the LongPtr functions: pointers and procedures need the full LONG_PTR width,
// which a 32-bit LONG would truncate.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define DWLP_MSGRESULT 0
// Byte offsets into the dialog's extra storage, laid out for 8-byte values: the message result
// occupies bytes 0 to 7, the procedure 8 to 15, and the user value starts at 16.
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_USER DWLP_USER

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
// Delivers the pending paint before RedrawWindow returns instead of leaving it for the message
// loop, so the caller's state must already be consistent.
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// Keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F2 0x71
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// Same bit as DLGC_WANTALLKEYS. WM_GETDLGCODE may carry the pending MSG in lParam, which lets a
// control claim one particular key and leave the others to the dialog.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Marks a valid DM_GETDEFID answer in its high word, with the id in the low word: default button 1
// gives 0x534B0001. Zero means there is no default button.
#define DC_HASDEFID 0x534B

// Static controls.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_ETCHEDHORZ 0x00000010L
#define SS_BITMAP 0x0000000EL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_SIMPLE 0x0000000BL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L
// The low five bits hold one kind, not a set of flags. SS_ETCHEDFRAME is 0x12 and contains the bit
// of SS_RIGHT, so mask first and then compare for equality.
#define SS_TYPEMASK 0x0000001FL
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0

// Buttons.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
// Extracts the button kind: BS_AUTOCHECKBOX | BS_MULTILINE is 0x2003, which masks to 3. Testing
// single bits would confuse 3 with BS_DEFPUSHBUTTON or BS_CHECKBOX.
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
#define BS_CENTER 0x00000300L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// Edit controls.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0
// Positions are a start and an end: 0 and -1 select the whole text, while a start of -1 removes
// the selection.
#define EM_SETSEL 0x00B1
#define EM_SCROLL 0x00B5
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
// The first WORD of the caller's buffer must hold its capacity before sending. The copied line
// gets no terminating zero, so use the returned length to end it.
#define EM_GETLINE 0x00C4
// Restricts what the user can type or paste; text set through WM_SETTEXT may still exceed it.
#define EM_LIMITTEXT 0x00C5
#define EM_SETREADONLY 0x00CF
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
// Programmatic text changes can raise this too, so a handler that writes to the same edit control
// needs a guard against re-entering itself.
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// Combo boxes.
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// Holds both lower kind bits, so a test for CBS_DROPDOWN also succeeds here. Compare the low two
// bits as a number.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L

#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_OKAY 0
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
// Copies without a buffer size, so allocate CB_GETLBTEXTLEN plus one character for the terminator
// beforehand.
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
// An index of -1 clears the selection. The change raises no CBN_SELCHANGE, so code depending on
// that notification must be run by the caller.
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158

#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// List boxes.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_FINDSTRING 0x018F
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

// System colours.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18

// The DWORD step stops sign extension when the target is 64 bits wide: halves 0 and 0x8000 give
// 0x80000000 rather than 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The short cast restores negative coordinates, as on a monitor left of the primary one: a low
// word of 0xFFF6 becomes -10, where LOWORD alone yields 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDC_ARROW MAKEINTRESOURCE(32512)

extern "C++" {
// Classes and windows.
FW_API ATOM RegisterClassA(const WNDCLASSA* windowClass);
FW_API BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
FW_API BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA windowClass);
FW_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                            LPVOID param);
FW_API BOOL DestroyWindow(HWND window);
FW_API BOOL IsWindow(HWND window);
FW_API HWND GetParent(HWND window);
FW_API HWND SetParent(HWND child, HWND newParent);
FW_API HWND GetAncestor(HWND window, UINT flags);
FW_API BOOL IsChild(HWND parent, HWND window);
FW_API HWND GetWindow(HWND window, UINT command);
FW_API HWND GetTopWindow(HWND window);
FW_API HWND GetDesktopWindow();
FW_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param);
FW_API HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
FW_API HWND FindWindowA(LPCSTR className, LPCSTR windowName);
FW_API int GetClassNameA(HWND window, LPSTR buffer, int size);
FW_API int GetDlgCtrlID(HWND window);
FW_API HWND GetDlgItem(HWND dialog, int id);

FW_API LONG GetWindowLongA(HWND window, int index);
FW_API LONG SetWindowLongA(HWND window, int index, LONG value);
FW_API LONG_PTR GetWindowLongPtrA(HWND window, int index);
FW_API LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);

FW_API int GetWindowTextA(HWND window, LPSTR buffer, int size);
FW_API int GetWindowTextLengthA(HWND window);
FW_API BOOL SetWindowTextA(HWND window, LPCSTR text);

// Geometry. Window rectangles are in screen coordinates; client rectangles start at (0, 0).
FW_API BOOL GetClientRect(HWND window, LPRECT rect);
FW_API BOOL GetWindowRect(HWND window, LPRECT rect);
FW_API BOOL ScreenToClient(HWND window, LPPOINT point);
FW_API BOOL ClientToScreen(HWND window, LPPOINT point);
// A null window stands for the screen. A RECT can be converted as two points by passing a count of
// 2.
FW_API int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
FW_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
FW_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Works from the desired client rectangle outwards, so left and top may become negative; the size
// to create is right - left by bottom - top.
FW_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

FW_API BOOL ShowWindow(HWND window, int command);
FW_API BOOL IsWindowVisible(HWND window);
FW_API BOOL EnableWindow(HWND window, BOOL enable);
FW_API BOOL IsWindowEnabled(HWND window);
FW_API HWND SetFocus(HWND window);
FW_API HWND GetFocus();
FW_API HWND SetActiveWindow(HWND window);
FW_API HWND GetActiveWindow();
FW_API BOOL BringWindowToTop(HWND window);

FW_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
FW_API BOOL ValidateRect(HWND window, const RECT* rect);
FW_API BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
FW_API BOOL UpdateWindow(HWND window);
FW_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
FW_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
FW_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Messages, timers and the loop. Windows belong to the one UI thread.
FW_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so anything lParam points to must outlive the call; a
// local buffer is suitable for SendMessageA but not here.
FW_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
FW_API void PostQuitMessage(int exitCode);
// Returns -1 on error besides zero for WM_QUIT, so a loop condition should compare with > 0 rather
// than test for nonzero.
FW_API BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
FW_API BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
FW_API BOOL TranslateMessage(const MSG* msg);
FW_API LRESULT DispatchMessageA(const MSG* msg);
FW_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
FW_API LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
FW_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
FW_API BOOL KillTimer(HWND window, UINT_PTR id);
FW_API SHORT GetKeyState(int virtualKey);
FW_API SHORT GetAsyncKeyState(int virtualKey);
FW_API DWORD GetMessagePos();
FW_API LONG GetMessageTime();
FW_API BOOL GetCursorPos(LPPOINT point);

// Dialogs, built from RT_DIALOG templates.
FW_API HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                               LPARAM param);
FW_API INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                               LPARAM param);
// Ends a dialog run by DialogBoxParamA, which returns this result. The dialog procedure continues
// after the call, and the window is destroyed once it has returned; a modeless dialog needs
// DestroyWindow instead.
FW_API BOOL EndDialog(HWND dialog, INT_PTR result);
FW_API LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// TRUE means the message has already been processed, so the loop must skip TranslateMessage and
// DispatchMessageA for it.
FW_API BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
// Converts dialog units using the dialog's own font: x is scaled by the average character width
// over 4, y by the height over 8. With a 6 by 13 font, 40 by 16 units become 60 by 26 pixels.
FW_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
FW_API LONG GetDialogBaseUnits();
FW_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
FW_API LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
FW_API BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
FW_API UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
FW_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
FW_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
FW_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
FW_API UINT IsDlgButtonChecked(HWND dialog, int id);
FW_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// Message boxes and common resources.
FW_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
FW_API BOOL MessageBeep(UINT type);
FW_API HICON LoadIconA(HINSTANCE instance, LPCSTR name);
FW_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
FW_API HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
FW_API BOOL DestroyIcon(HICON icon);
FW_API DWORD GetSysColor(int index);
FW_API int GetSystemMetrics(int index);
}

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXEDGE 45
#define SM_CYEDGE 46

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define GA_PARENT 1
#define GA_ROOT 2

#define RegisterClass RegisterClassA
#define UnregisterClass UnregisterClassA
#define GetClassInfo GetClassInfoA
#define CreateWindowEx CreateWindowExA
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, l) CreateWindowExA(0, c, n, s, x, y, w, h, p, m, i, l)
#define CreateWindow CreateWindowA
#define FindWindowEx FindWindowExA
#define FindWindow FindWindowA
#define GetClassName GetClassNameA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define SetWindowText SetWindowTextA
#define SendMessage SendMessageA
#define PostMessage PostMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA
#define CreateDialogParam CreateDialogParamA
#define DialogBoxParam DialogBoxParamA
#define DefDlgProc DefDlgProcA
#define IsDialogMessage IsDialogMessageA
#define SendDlgItemMessage SendDlgItemMessageA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define MessageBox MessageBoxA
#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
