// The class library's core, as system code includes it.
#pragma once

#include <windows.h>

#include "afxstr.h"
#include "win/tooltip.h"

// A module's state: which module's resources the class library looks in.
struct FW_API AFX_MODULE_STATE {
    HMODULE resourceHandle = nullptr;
    const char* moduleName = "";
};

// Each module defines its own (the plug-in from its embedded resources).
AFX_MODULE_STATE* AfxGetStaticModuleState();

// Switches the thread's current module state for the life of a scope.
class FW_API AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
    ~AFX_MAINTAIN_STATE2();

private:
    AFX_MODULE_STATE* previous_;
};
// Declares a named local, so the switch lasts to the end of the enclosing block, and a second use
// in the same block does not compile.
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

FW_API AFX_MODULE_STATE* AfxGetModuleState();
FW_API HMODULE AfxGetResourceHandle();
FW_API HMODULE AfxGetInstanceHandle();

#define afx_msg
#define PASCAL

class CCmdTarget;
class CWnd;

// Message maps: each entry routes one message (or one command or notification of a range of
// control ids) to a member function through a small function that unpacks the parameters.
typedef LRESULT (*AFX_MSG_HANDLER)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
// Entries for one control put its id in both nID and nLastID. Entries for plain messages leave
// code and ids at 0. A null pfn marks the end of a table.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_COMMAND and WM_NOTIFY entries also match nCode and the id range
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_MSG_HANDLER pfn;
};
struct AFX_MSGMAP {
    // The base map is reached through a function, not a pointer to data, because each map is a
    // static local built on first use; maps in different source files then need no initialization
    // order.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};
// Notifications a control handles itself (ON_NOTIFY_REFLECT, ON_CONTROL_REFLECT).
#define WM_REFLECT_BASE 0xBC00

// GetMessageMap is virtual, so a search starts at the object's real class. GetThisMessageMap is
// static and names the map of one fixed class, which is what a derived map needs as its link to
// the base.
class FW_API CCmdTarget {
public:
    virtual ~CCmdTarget();
    virtual const AFX_MSGMAP* GetMessageMap() const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    // The first entry of the map chain, most derived first, that takes the message.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

// Leaves the class in its protected section, so members declared after it are protected unless
// access is stated again.
#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    virtual const AFX_MSGMAP* GetMessageMap() const;

// Opens two functions and an array that END_MESSAGE_MAP closes, so just map entries may stand
// between them. The entries' lambdas are written inside a member function, which is why they may
// call protected handlers. Name the direct base class: a more distant one would cut the maps in
// between out of the chain.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                        \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Adds the empty closing entry that marks where the table stops, then links this map to its base.
// The address of the base's function is stored without calling it.
#define END_MESSAGE_MAP()                                                                                    \
    { 0, 0, 0, 0, nullptr }                                                                                  \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};            \
    return &messageMap;                                                                                      \
    }

// Builds one table row, trailing comma included. The lambda captures nothing, so it converts to
// AFX_MSG_HANDLER. The unchecked cast to ThisClass holds because an entry is found through the map
// chain of the object it is called with. The body must return a value, and may have commas only
// inside parentheses, or the preprocessor splits it into further arguments.
#define FW_MSG_ENTRY(message, code, first, last, body)                                                       \
    {message, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),                    \
     [](CCmdTarget* fwTarget, WPARAM wParam, LPARAM lParam) -> LRESULT {                                     \
         ThisClass* self = static_cast<ThisClass*>(fwTarget);                                                \
         (void)wParam;                                                                                       \
         (void)lParam;                                                                                       \
         body                                                                                                \
     }},

// The handler gets both parameters raw, and its return value becomes the message's result.
#define ON_MESSAGE(message, memberFxn) FW_MSG_ENTRY(message, 0, 0, 0, return self->memberFxn(wParam, lParam);)
// Code 0 is what a menu choice carries and is also BN_CLICKED, so ON_COMMAND and ON_BN_CLICKED for
// the same id build equal entries, and the one listed first wins.
#define ON_COMMAND(id, memberFxn) FW_MSG_ENTRY(WM_COMMAND, 0, id, id, self->memberFxn(); return 0;)
// The handler is told which id it was: with a range of 100 to 109, id 103 arrives as
// memberFxn(103).
#define ON_COMMAND_RANGE(first, last, memberFxn)                                                             \
    FW_MSG_ENTRY(WM_COMMAND, 0, first, last, self->memberFxn(LOWORD(wParam)); return 0;)
#define ON_CONTROL(code, id, memberFxn) FW_MSG_ENTRY(WM_COMMAND, code, id, id, self->memberFxn(); return 0;)
#define ON_CONTROL_RANGE(code, first, last, memberFxn)                                                       \
    FW_MSG_ENTRY(WM_COMMAND, code, first, last, self->memberFxn(LOWORD(wParam)); return 0;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
// The result stays 0 unless the handler writes to its second argument; notifications that ask a
// question read their answer from there.
#define ON_NOTIFY(code, id, memberFxn)                                                                       \
    FW_MSG_ENTRY(WM_NOTIFY, code, id, id, LRESULT fwResult = 0;                                              \
                 self->memberFxn(reinterpret_cast<NMHDR*>(lParam), &fwResult); return fwResult;)
#define ON_NOTIFY_RANGE(code, first, last, memberFxn)                                                        \
    FW_MSG_ENTRY(WM_NOTIFY, code, first, last, LRESULT fwResult = 0;                                         \
                 self->memberFxn(static_cast<UINT>(wParam), reinterpret_cast<NMHDR*>(lParam), &fwResult);    \
                 return fwResult;)
// Accepts ids 0 to 0xFFFF because a control handling its own notification does not depend on the
// id its parent gave it. The entry is filed under 0xBC00 + 0x4E = 0xBC4E, apart from the WM_NOTIFY
// messages of the control's own children.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                                   \
    FW_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFF, LRESULT fwResult = 0;                         \
                 self->memberFxn(reinterpret_cast<NMHDR*>(lParam), &fwResult); return fwResult;)
#define ON_CONTROL_REFLECT(code, memberFxn)                                                                  \
    FW_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFF, self->memberFxn(); return 0;)

// Passes the handler's value on, since -1 from WM_CREATE makes the creation fail; 0 lets it
// continue.
#define ON_WM_CREATE()                                                                                       \
    FW_MSG_ENTRY(WM_CREATE, 0, 0, 0, return self->OnCreate(reinterpret_cast<LPCREATESTRUCTA>(lParam));)
#define ON_WM_DESTROY() FW_MSG_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); return 0;)
#define ON_WM_CLOSE() FW_MSG_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); return 0;)
// Width and height are read as unsigned words, as a client area has no negative size.
#define ON_WM_SIZE()                                                                                         \
    FW_MSG_ENTRY(WM_SIZE, 0, 0, 0, self->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));  \
                 return 0;)
// Positions are read as signed words, unlike sizes: a window left of the primary monitor has a
// negative x, and 0xFFF6 must arrive as -10, not 65526.
#define ON_WM_MOVE()                                                                                         \
    FW_MSG_ENTRY(WM_MOVE, 0, 0, 0, self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;)
#define ON_WM_SHOWWINDOW()                                                                                   \
    FW_MSG_ENTRY(WM_SHOWWINDOW, 0, 0, 0,                                                                     \
                 self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));                   \
                 return 0;)
#define ON_WM_TIMER() FW_MSG_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)
// The message counts as handled once OnPaint returns. The handler has to validate the window,
// through BeginPaint or Default, or the system keeps sending WM_PAINT.
#define ON_WM_PAINT() FW_MSG_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); return 0;)
#define ON_WM_SETFOCUS()                                                                                     \
    FW_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));   \
                 return 0;)
#define ON_WM_KILLFOCUS()                                                                                    \
    FW_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); \
                 return 0;)
// The handler's DLGC_ bits are the answer; they tell the dialog which keys the control wants for
// itself.
#define ON_WM_GETDLGCODE() FW_MSG_ENTRY(WM_GETDLGCODE, 0, 0, 0, return self->OnGetDlgCode();)
// Splits lParam into repeat count and flags: 0x401E0001 gives a repeat of 1 and flags of 0x401E,
// where bit 0x4000 says the key was already down.
#define ON_WM_KEYDOWN()                                                                                      \
    FW_MSG_ENTRY(WM_KEYDOWN, 0, 0, 0,                                                                        \
                 self->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));                 \
                 return 0;)
#define ON_WM_KEYUP()                                                                                        \
    FW_MSG_ENTRY(WM_KEYUP, 0, 0, 0,                                                                          \
                 self->OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));                   \
                 return 0;)
#define ON_WM_CHAR()                                                                                         \
    FW_MSG_ENTRY(WM_CHAR, 0, 0, 0, self->OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));  \
                 return 0;)
// Shared by the mouse entries below. Coordinates are signed, because a window that has captured
// the mouse also gets points left of or above its client area.
#define FW_MOUSE_ENTRY(message, memberFxn)                                                                   \
    FW_MSG_ENTRY(                                                                                            \
        message, 0, 0, 0,                                                                                    \
        self->memberFxn(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));      \
        return 0;)
#define ON_WM_LBUTTONDOWN() FW_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() FW_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() FW_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() FW_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_MOUSEMOVE() FW_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// The default procedure sends WM_SIZE and WM_MOVE in response to this message, so a handler that
// does not pass it on, for instance with Default, suppresses them.
#define ON_WM_WINDOWPOSCHANGED()                                                                             \
    FW_MSG_ENTRY(WM_WINDOWPOSCHANGED, 0, 0, 0,                                                               \
                 self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));                             \
                 return 0;)

class FW_API CWinThread : public CCmdTarget {
public:
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Not owned: the class never deletes it, so the window's lifetime is managed elsewhere.
    CWnd* m_pMainWnd = nullptr;
};

// The application object. A module's one CWinApp registers itself when constructed.
class FW_API CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    // A bare pointer, so the text must stay alive as long as the name is used.
    LPCSTR m_pszAppName;
};

FW_API CWinApp* AfxGetApp();
FW_API CWnd* AfxGetMainWnd();

// The class library's detach of a DLL module, before the module's own statics go: the module's
// application object shuts down (ExitInstance), then the library lets go of the module's state, whose
// resources are unloaded with the module.
FW_API void fw_DetachModule(CWinApp& app, AFX_MODULE_STATE& state);

// Geometry helpers.
class CSize : public SIZE {
public:
    // These helpers add methods but no data to SIZE, POINT and RECT, so they can be handed to
    // system calls that expect the plain structures.
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT p) : POINT(p) {}
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // The point (10, 20) and the size 30 by 40 give {10, 20, 40, 60}.
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    // Negative when right lies left of left; nothing here puts the edges in order.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction towards zero: edges 3 and 8 give 5.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Inverted rectangles count as empty, as do those of zero width or height.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // The left and top edges are inside, the right and bottom ones outside, so rectangles that
    // share an edge never both claim a point. With left 0 and right 10, x = 9 hits and x = 10
    // misses.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    // Moves each edge outwards, so the width grows by twice dx: 10 wide inflated by 2 is 14 wide.
    void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    // Takes a separate inset for each side, unlike the two-argument form, which applies each value
    // to both opposite edges.
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    // Moves the rectangle without changing its size. Both distances are worked out from the old
    // corner before OffsetRect changes it.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    // Lets a CRect be passed where a system call wants a RECT pointer, without writing the address
    // operator.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    bool operator==(const RECT& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const RECT& o) const { return !(*this == o); }
};

// GDI objects owned by the class library's wrappers: deleted with the wrapper.
class FW_API CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    // Copying is ruled out because two wrappers of one handle would both delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // The creation methods of bitmaps and brushes pass the system call's answer straight in and
    // return this result, so a null handle from a failed creation arrives here too.
    BOOL Attach(HGDIOBJ object);
    // After this the caller owns the handle and has to delete it.
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int index);
    int GetObject(int size, LPVOID buffer) const;
};

class FW_API CFont : public CGdiObject {
public:
    // As in the system call, a positive height measures the character cell and a negative one the
    // characters themselves, without internal leading.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
    BOOL CreateFontIndirect(const LOGFONTA* font);
    // Tenths of a point at 96 dots per inch.
    BOOL CreatePointFont(int pointSize, LPCSTR faceName);
    // The caller's structure must be a full LOGFONTA, whose size is what is passed on.
    int GetLogFont(LOGFONTA* font) const { return GetObject(sizeof(LOGFONTA), font); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    // A wrapper that does not own the font, kept by the library.
    static CFont* FromHandle(HFONT font);
};

class CDataExchange;

// CWnd::m_nFlags: the window's tool tips are on.
#define WF_TOOLTIPS 0x0001

// A window object. Windows the library creates or subclasses are attached for their whole life and
// reach WindowProc; FromHandle answers a temporary object for any other window.
class FW_API CWnd : public CCmdTarget {
public:
    CWnd();
    // Stores the value without attaching the object to any window, which is enough for the z-order
    // places below.
    explicit CWnd(HWND place) : m_hWnd(place) {}
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    UINT m_nFlags = 0; // WF_ flags
    // Null for an object without a window. It reads a member, so it must not be called through a
    // null CWnd pointer.
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Places in the z-order for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;
    operator HWND() const { return GetSafeHwnd(); }

    // The answer may be a temporary object, so keep the handle and not the pointer for later use.
    static CWnd* FromHandle(HWND window);
    static CWnd* FromHandlePermanent(HWND window);
    BOOL Attach(HWND window);
    HWND Detach();
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, void* context = nullptr);
    // The menu argument doubles as the control id when the window is a child. A class that
    // overrides this form hides the one below unless it brings it back with a using declaration.
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    // The window procedure of every attached window; the default finds the message map's handler and
    // otherwise calls DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Whether the message was handled and what it answers are kept apart, because 0 is a valid
    // answer of a handled message.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The low word of wParam is the id and the high word the notification code; lParam is the
    // control's window, or 0 for a menu.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A control's chance to handle its own notification before its parent does.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Hands WM_DRAWITEM and WM_MEASUREITEM to the owner-drawn control they are about.
    BOOL ReflectOwnerDraw(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Tool tips: with them on, the window is asked for the tool under a resting pointer (its id, or
    // -1 for none, with the tool's window, rectangle and text) and the tip shows that tool's text.
    BOOL EnableToolTips(BOOL enable = TRUE);
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* tool) const;
    virtual void PostNcDestroy();
    virtual void PreSubclassWindow();
    // Overrides list their DDX_ calls once. The same list serves both directions, because each
    // call takes the direction from m_bSaveAndValidate in dx.
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // The current message to the default procedure.
    LRESULT Default();

    // Waits for the window to answer. It is const so that the controls' read methods, which are
    // thin wrappers around it, can be const too.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Returns as soon as the message is queued, so lParam must not point to a local variable; the
    // result says whether queuing worked, not what the handler answered.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* parent);
    CWnd* GetWindow(UINT command) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    void SetWindowText(LPCSTR text);
    // The size counts the closing zero, so a buffer of 10 receives at most 9 characters.
    int GetWindowText(LPSTR buffer, int size) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, LPSTR buffer, int size) const;
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    // Translated separates a real 0 from text that is not a number, as both return 0.
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    // Takes an object instead of a handle so that a real window and a place such as wndTop can be
    // passed alike.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // Marks the area for repainting; the painting itself happens with a later WM_PAINT.
    // RedrawWindow, with its default flags, paints before it returns.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void UpdateWindow();
    // With no callback the ticks arrive as WM_TIMER, for which a class needs ON_WM_TIMER in its
    // map.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
    // The window uses the font without owning it, and a CFont deletes its font when destroyed, so
    // the object must outlive the window's use of it.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

protected:
    // The handlers from here on are not virtual. A derived class declares its own function of the
    // same name and adds the matching ON_WM_ entry, and the map then finds the derived one first;
    // without the entry the new function is not called.
    afx_msg int OnCreate(LPCREATESTRUCTA createStruct);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnWindowPosChanged(WINDOWPOS* position);

    // Attaches this object to the next window created on this thread, before its first message.
    void HookNextCreation();
    void UnhookCreation();
    static void AttachCreated(HWND window);

    WNDPROC m_pfnSuper = nullptr;

    // A window procedure is a free function, so it needs friendship to reach the protected
    // members.
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

FW_API LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A window class of the library's own for CWnd::Create, registered once per style.
FW_API LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                  HICON icon = nullptr);

// Dialog data exchange between controls and members.
class FW_API CDataExchange {
public:
    // One object serves one pass: it carries the direction in, and the failure out.
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    bool m_failed = false;
    // Sets a flag and returns without throwing, so the exchange calls that follow still run. The
    // flag is never cleared here.
    void Fail() { m_failed = true; }
};
FW_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The member's type selects the overload, so changing a member from int to UINT changes how its
// text is converted.
FW_API void DDX_Text(CDataExchange* dx, int id, CString& value);
FW_API void DDX_Text(CDataExchange* dx, int id, int& value);
FW_API void DDX_Text(CDataExchange* dx, int id, UINT& value);
FW_API void DDX_Check(CDataExchange* dx, int id, int& value);
FW_API void DDX_CBIndex(CDataExchange* dx, int id, int& index);

class FW_API CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless: creates the window from the template as a child or owned window of parent.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Modal: runs until EndDialog; answers the result, or -1 when the dialog cannot run.
    virtual INT_PTR DoModal();
    // Avoid -1 as a result, since DoModal answers that when the dialog could not run.
    void EndDialog(int result);
    // Return TRUE to let the system set the focus to the first control, or FALSE when the override
    // has set it itself.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    // Converts dialog units to pixels in place, by the size of the dialog's font.
    void MapDialogRect(LPRECT rect) const;

protected:
    // Has the raw two-parameter form that ON_MESSAGE calls.
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    // A fixed target for the message map that forwards to the virtual OnOK, so a subclass changes
    // the button's effect by overriding, with no map entry of its own. HandleCancel does the same
    // for OnCancel.
    afx_msg void HandleOK() { OnOK(); }
    afx_msg void HandleCancel() { OnCancel(); }

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    DECLARE_MESSAGE_MAP()
};

class FW_API CStatic : public CWnd {
public:
    // The default id 0xFFFF is -1 in 16 bits, the customary id of a label that nobody looks up.
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
        // The base class has to be named, as this Create hides the inherited one. The other
        // controls below do the same, each with its own system window class.
        return CWnd::Create("Static", text, style, rect, parent, id);
    }
    HICON SetIcon(HICON icon) {
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
    HBITMAP SetBitmap(HBITMAP bitmap) {
        // Image type 0 is IMAGE_BITMAP. The answer is the bitmap shown before, which the control
        // does not delete, so the caller has to look after it.
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE)); }
};

class FW_API CButton : public CWnd {
public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("Button", text, style, rect, parent, id);
    }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // Returns a set of bits, with the pushed and focus states beside the check state, so test it
    // with a mask; GetCheck gives the check state alone.
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
};

class FW_API CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("Edit", nullptr, style, rect, parent, id);
    }
    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        // A range of 0 to -1 selects all the text, and a start of -1 removes the selection.
        // Scrolling comes second because the caret has to be in its new place first.
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
        if (!noScroll)
            SendMessage(EM_SCROLLCARET);
    }
    void GetSel(int& start, int& end) const {
        // The message writes DWORDs through the pointers, and those hold full positions; its
        // packed return value has just 16 bits for each.
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    // With nothing selected, the text is inserted at the caret.
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) {
        SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
    }
    // A count of 0 does not forbid typing; it sets the limit to the control's maximum.
    void LimitText(int count = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(count)); }
    void SetLimitText(UINT count) { SendMessage(EM_LIMITTEXT, count); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) {
        return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly));
    }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
};

class FW_API CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("ComboBox", nullptr, style, rect, parent, id);
    }
    // Answers the new index, or a negative value on failure. In a sorted box the index depends on
    // the text, so use it for SetItemData instead of assuming the last position.
    int AddString(LPCSTR text) {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Places the text at index even in a sorted box; -1 appends it.
    int InsertString(int index, LPCSTR text) {
        return static_cast<int>(
            SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // An index of -1 clears the selection and answers -1 although nothing failed. Selecting from
    // code sends no CBN_SELCHANGE, so a handler for it does not run.
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    int GetLBTextLen(int index) const {
        return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    }
    // The buffer must hold GetLBTextLen(index) + 1 characters, as the message is not told its
    // size.
    int GetLBText(int index, LPSTR buffer) const {
        return static_cast<int>(
            SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
    }
    void GetLBText(int index, CString& text) const;
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(
            SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // A bad index comes back as -1 cast to a pointer, not as null. The box never frees what the
    // pointers refer to.
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data) {
        return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
    }
    // Finds an item that begins with text, ignoring case. The search starts after start and wraps
    // round, so -1 covers the list from its first item.
    int FindString(int start, LPCSTR text) const {
        return static_cast<int>(
            SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    // Matches the whole item instead of its beginning, still ignoring case.
    int FindStringExact(int start, LPCSTR text) const {
        return static_cast<int>(
            SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    // Searches as FindString does and also selects the item found; without a match the selection
    // stays as it was.
    int SelectString(int start, LPCSTR text) {
        return static_cast<int>(
            SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
    BOOL LimitText(int count) {
        return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(count)));
    }
};

// Follows the combo box wrapper method by method with LB_ messages, so the same rules on returned
// indexes, sorting and item data apply.
class FW_API CListBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create("ListBox", nullptr, style, rect, parent, id);
    }
    int AddString(LPCSTR text) {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int InsertString(int index, LPCSTR text) {
        return static_cast<int>(
            SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    // In a multiple-selection list this is the item with the focus, which need not be selected;
    // otherwise it is the selected item, or -1 for none.
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    // For single-selection lists. As in the combo box, -1 clears the selection and also answers
    // -1.
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    int GetTextLen(int index) const {
        return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
    }
    void GetText(int index, CString& text) const;
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(
            SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int FindStringExact(int start, LPCSTR text) const {
        return static_cast<int>(
            SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
};

// Shows a message box owned by the active window; answers the button pressed (0 when nobody can answer).
FW_API int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);

#include "afxdc.h"
