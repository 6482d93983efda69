// CWnd: window objects attached to windows, the library's window procedure and message routing.
#include <afxwin.h>
#include <fw/ui.h>

#include <map>
#include <utility>
#include <memory>
#include <unordered_map>

namespace {

// Window objects belong to the UI thread, like their windows.
std::unordered_map<HWND, CWnd*>& Permanent() {
    // Allocated once and not freed: destructors of static window objects look themselves up here
    // while the process exits, when a plain static map might already be gone.
    static auto* map = new std::unordered_map<HWND, CWnd*>();
    return *map;
}

// Wrappers that FromHandle makes for windows without an object of their own. The map owns them.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& Temporary() {
    static auto* map = new std::unordered_map<HWND, std::unique_ptr<CWnd>>();
    return *map;
}

// The message being handled, for CWnd::Default.
struct CurrentMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
// Set by AfxWndProc around each message it hands to an object, and read by Default.
thread_local CurrentMessage tCurrent;
// The object waiting for the window this thread is about to create; null when none waits.
thread_local CWnd* tHookTarget = nullptr;

} // namespace

// Message maps.

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // A null handler ends an entry list, and a null base function ends the chain of maps, so
    // FindEntry stops here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

// Searches from the most derived map to the base, and the first match wins, so a derived class's
// entry hides the same entry in its bases. Notification code and id range count only for commands,
// notifications and reflected messages; others match on the message number alone.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    const bool routed = message == WM_COMMAND || message == WM_NOTIFY || message >= WM_REFLECT_BASE;
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
            if (e->nMessage != message)
                continue;
            if (routed && (e->nCode != code || id < e->nID || id > e->nLastID))
                continue;
            return e;
        }
    }
    return nullptr;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// Attaching.

CWnd::CWnd() {}

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::~CWnd() {
    // Holding a handle is not enough to own the window: FromHandle's wrappers hold one too, and
    // dropping a wrapper must leave its window alive. Only the object in the permanent map
    // destroys it. Derived parts are already gone here, so messages sent during destruction reach
    // just CWnd's own handlers.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd); // detaches this object on the way
    // Still mapped when the window survived, or when its messages do not pass through AfxWndProc.
    // The entry must go, or it would point at a dead object.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    auto it = Permanent().find(window);
    return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND window) {
    if (!window)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    auto& temporary = Temporary();
    // Wrappers of destroyed windows are swept out once more than 64 have gathered. A pointer to a
    // wrapper is therefore for immediate use, not for keeping.
    if (temporary.size() > 64) {
        for (auto it = temporary.begin(); it != temporary.end();)
            it = IsWindow(it->first) ? std::next(it) : temporary.erase(it);
    }
    auto& slot = temporary[window];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = window;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND window) {
    // An object holds one window at a time and must be detached before it takes another.
    if (!window || m_hWnd)
        return FALSE;
    Permanent()[window] = this;
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND window = m_hWnd;
    // Another object may have attached to the same window since; its entry stays.
    if (window && FromHandlePermanent(window) == this)
        Permanent().erase(window);
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
    // Attached before the procedure is swapped, because AfxWndProc finds the object through the
    // map and would send messages to DefWindowProcA without it.
    if (!IsWindow(window) || !Attach(window))
        return FALSE;
    // The previous procedure is kept, so that messages no handler takes still reach it through
    // DefWindowProc.
    m_pfnSuper = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // Goes before Detach, which clears m_hWnd. The window lives on with its former procedure.
    if (m_hWnd && m_pfnSuper)
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::AttachCreated(HWND window) {
    // The waiting object takes the window just made, before any message reaches it.
    if (CWnd* target = std::exchange(tHookTarget, nullptr))
        target->SubclassWindow(window);
}

void CWnd::HookNextCreation() {
    // The hook function stays installed after UnhookCreation; with no target waiting it does
    // nothing.
    fw::ui::SetCreationHook(&CWnd::AttachCreated);
    tHookTarget = this;
}

void CWnd::UnhookCreation() {
    tHookTarget = nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, LPVOID param) {
    HookNextCreation();
    HWND window = ::CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent,
                                    menuOrId, AfxGetInstanceHandle(), param);
    // If creation fails before a window exists, the target is still waiting and would seize the
    // next window made on this thread.
    UnhookCreation();
    return window ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    // Turns edges into a size: left 10 and right 110 give a width of 100. For a child window the
    // menu argument carries the control id.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
    HWND window = m_hWnd;
    return window ? ::DestroyWindow(window) : FALSE; // this object may be gone afterwards
}

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR, HBRUSH, HICON) {
    static auto* names = new std::map<UINT, std::string>();
    // One class per style value, registered on first use: style 3 becomes "Afx:3". Map nodes do
    // not move and the map is not freed, so the returned pointer stays valid. The class itself has
    // only DefWindowProcA; an object's handlers come in when CreateEx subclasses the window.
    auto it = names->find(classStyle);
    if (it == names->end()) {
        it = names->emplace(classStyle, "Afx:" + std::to_string(classStyle)).first;
        WNDCLASSA c{};
        c.style = classStyle;
        c.lpfnWndProc = DefWindowProcA;
        c.lpszClassName = it->second.c_str();
        RegisterClassA(&c);
    }
    return it->second.c_str();
}

// Routing.

LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* target = CWnd::FromHandlePermanent(window);
    if (!target)
        return DefWindowProcA(window, message, wParam, lParam);
    // Handlers may send messages that come back through here. Saving and restoring lets Default,
    // called after such a nested message, still replay the outer one.
    const CurrentMessage saved = tCurrent;
    tCurrent = CurrentMessage{window, message, wParam, lParam};
    const LRESULT result = target->WindowProc(message, wParam, lParam);
    tCurrent = saved;
    // WM_NCDESTROY is the last message a window gets. The map is asked again, since a handler may
    // have detached or deleted the object; target is only compared until then. Detaching before
    // PostNcDestroy lets an override delete the object without its destructor destroying the
    // window a second time.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == target) {
        if (target->m_pfnSuper)
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(target->m_pfnSuper));
        target->Detach();
        target->PostNcDestroy(); // may delete the object
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT value = 0;
    // FALSE from here means nobody handled the message, and WindowProc passes it to the previous
    // procedure. A handled WM_COMMAND answers 0.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
    } else if (message == WM_NOTIFY) {
        if (!OnNotify(wParam, lParam, &value))
            return FALSE;
    } else if (ReflectOwnerDraw(message, wParam, lParam, &value)) {
        // An owner-drawn control drew or measured itself.
    } else {
        // Owner-draw messages that no child took also arrive here, so the parent's own map can
        // handle them.
        const AFX_MSGMAP_ENTRY* entry = FindEntry(message, 0, 0);
        if (!entry)
            return FALSE;
        value = entry->pfn(this, wParam, lParam);
    }
    if (result)
        *result = value;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper)
        return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    // lParam is zero for menus and accelerators. A control with an object gets the first chance at
    // its own notification; the parent's map comes second.
    if (CWnd* child = control ? FromHandlePermanent(control) : nullptr) {
        LRESULT ignored = 0;
        if (child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored))
            return TRUE;
    }
    // The high word is the notification code and the low word the id: wParam 0x03000005 is code
    // 0x0300 from control 5.
    const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
    if (!entry)
        return FALSE;
    entry->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    // As with commands, the sending control comes first. Unlike there, the handler's result
    // matters to the sender, so result must not be null.
    if (CWnd* child = FromHandlePermanent(header->hwndFrom)) {
        if (child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
            return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    if (!entry)
        return FALSE;
    *result = entry->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UINT code = 0;
    if (message == WM_COMMAND)
        code = HIWORD(wParam);
    else if (message == WM_NOTIFY)
        code = reinterpret_cast<NMHDR*>(lParam)->code;
    else
        return FALSE;
    // Reflected entries sit in the control's own map under a shifted message number, apart from
    // those for notifications of its children. The id is passed as 0, so an entry's id range has
    // to include 0.
    const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_REFLECT_BASE + message, code, 0);
    if (!entry)
        return FALSE;
    const LRESULT value = entry->pfn(this, wParam, lParam);
    if (result)
        *result = value;
    return TRUE;
}

BOOL CWnd::ReflectOwnerDraw(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    HWND control = nullptr;
    // WM_DRAWITEM names the control's window, but WM_MEASUREITEM has only its id, which must be
    // looked up among this window's children.
    if (message == WM_DRAWITEM && lParam)
        control = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    else if (message == WM_MEASUREITEM && lParam)
        control =
            ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
    CWnd* child = control ? FromHandlePermanent(control) : nullptr;
    return child && child != this && child->OnChildNotify(message, 0, lParam, result);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}
void CWnd::PostNcDestroy() {}
void CWnd::PreSubclassWindow() {}
void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    // One DoDataExchange serves both directions; the exchange object carries the direction in and
    // a failure out.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_failed ? FALSE : TRUE;
}

LRESULT CWnd::Default() {
    // Replays the message with its original parameters, so changed arguments that an override
    // passes to a base handler have no effect. When the message in hand belongs to another window,
    // the result is 0.
    if (tCurrent.window != m_hWnd)
        return 0;
    return DefWindowProc(tCurrent.message, tCurrent.wParam, tCurrent.lParam);
}

// Default handlers: what the window would do without the library.
int CWnd::OnCreate(LPCREATESTRUCTA) {
    // This becomes the answer to WM_CREATE, where -1 makes the creation fail.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
UINT CWnd::OnGetDlgCode() {
    // Keeps the key wishes of a subclassed control, which its previous procedure reports.
    return static_cast<UINT>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*) {
    Default();
}
