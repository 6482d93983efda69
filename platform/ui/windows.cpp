// Windows: classes, creation and destruction, the tree, geometry, text, styles, visibility and focus.
#include "ui/window.h"
#include "fw/ui.h"
#include "win/gdi.h"
#include "win/draw.h"
#include "win/kernel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <strings.h>

namespace fw::ui {

namespace {

// Implements the Win32 window calls over in-process Window objects kept in a handle table. A call
// turns its handle into a shared pointer with Find, changes the object's fields directly and tells
// the window procedure by SendMessageA, so handlers run inside the call and may destroy or
// rearrange windows before it returns. Children hang on their parent's list, while parentless
// windows stand in TopLevel. Creation copies the procedure and name out of a registered class, so
// the class must exist first. Focus, the active window and the desktop are shared globals holding
// plain handles, which are checked before they are given out.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
};

// Makes class lookup ignore case, as Win32 does: "EDIT" and "Edit" are the same key, so
// registering one after the other counts as a duplicate.
struct ClassKeyLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

std::map<std::string, WindowClass, ClassKeyLess>& Classes() {
    return Immortal<std::map<std::string, WindowClass, ClassKeyLess>>();
}

// A plain handle that keeps no window alive. It is cleared when its window is removed, and
// GetFocus checks it again before returning it.
HWND gFocus = nullptr;
HWND gActive = nullptr;
HWND gDesktop = nullptr;
// One hook per thread, so a hook set on one thread does not see windows created on another. The
// pointer hook below is shared by all threads.
thread_local CreationHook tCreationHook = nullptr;
PointerRestHook gPointerRestHook = nullptr;

constexpr RECT kScreen{0, 0, 1920, 1080};

void RegisterBuiltin(const char* name, WNDPROC proc) {
    WindowClass c;
    c.name = name;
    c.proc = proc;
    Classes()[name] = c;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Lists each child directly before its own descendants: a parent with children A and B, where A
// holds C, gives A, C, B. The starting window itself is left out.
void CollectDescendants(const Window& window, std::vector<HWND>& out) {
    for (HWND child : window.children) {
        out.push_back(child);
        if (auto w = Find(child))
            CollectDescendants(*w, out);
    }
}

// First pass of destruction, parent before children. At WM_DESTROY a window's handle still
// resolves, and so do those of its children, so a handler can still read its controls.
void SendDestroy(HWND handle) {
    auto w = Find(handle);
    if (!w)
        return;
    SendMessageA(handle, WM_DESTROY, 0, 0);
    // Works on a copy of the list, because a handler may create or destroy children, and that
    // would invalidate the iteration.
    for (HWND child : std::vector<HWND>(w->children))
        SendDestroy(child);
}

// Second pass of destruction, children before parent, so WM_NCDESTROY is the last message a window
// gets from here, and its children have left the table by then.
void SendNcDestroyAndRemove(HWND handle) {
    auto w = Find(handle);
    if (!w)
        return;
    for (HWND child : std::vector<HWND>(w->children))
        SendNcDestroyAndRemove(child);
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    // The globals and timers let go of the handle before it leaves the table, so nothing here goes
    // on naming a removed window. No WM_KILLFOCUS is sent on this path.
    if (gFocus == handle)
        gFocus = nullptr;
    if (gActive == handle)
        gActive = nullptr;
    KillWindowTimers(handle);
    Windows().Remove(reinterpret_cast<uint64_t>(handle));
}

// The front of the children list is the top of the z-order. The child is taken out first and then
// put back; with A, B, C, moving A after B gives B, A, C. An insertAfter that is not a sibling
// sends the child to the bottom.
void MoveInZOrder(Window& parent, HWND child, HWND insertAfter) {
    auto& list = parent.children;
    auto it = std::find(list.begin(), list.end(), child);
    if (it == list.end())
        return;
    list.erase(it);
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        list.insert(list.begin(), child);
    } else if (insertAfter == HWND_BOTTOM) {
        list.push_back(child);
    } else {
        auto after = std::find(list.begin(), list.end(), insertAfter);
        list.insert(after == list.end() ? list.end() : after + 1, child);
    }
}

// Windows without a parent, in creation order. Destruction does not erase entries here;
// TopLevelWindows drops the dead ones when it is next called.
std::vector<HWND>& TopLevel() {
    return Immortal<std::vector<HWND>>();
}

} // namespace

HandleTable<Window>& Windows() {
    return Immortal<HandleTable<Window>>(kWindowTag);
}

// The shared pointer keeps the object alive for the caller even if a handler destroys the window
// meanwhile. A live pointer therefore does not prove a live handle, which is why code that has
// sent a message asks IsWindow again.
WindowPtr Find(HWND handle) {
    return handle ? Windows().Find(reinterpret_cast<uint64_t>(handle)) : nullptr;
}

// The result holds four border thicknesses, not a rectangle: left, top, right and bottom.
// WS_CAPTION with WS_THICKFRAME gives an edge of 3 + 1 = 4 and a caption of 19, so {4, 23, 4, 4}.
RECT NonClient(DWORD style, DWORD exStyle) {
    int edge = 0;
    int caption = 0;
    // WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so the whole mask must match;
    // testing for any bit would give a caption to a window that only has a border.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        edge = 3;
        caption = 19;
    } else if (style & (WS_DLGFRAME | WS_THICKFRAME)) {
        edge = 3;
    } else if (style & WS_BORDER) {
        edge = 1;
    }
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += 2;
    else if (exStyle & WS_EX_STATICEDGE)
        edge += 1;
    if (style & WS_THICKFRAME)
        edge += 1;
    return RECT{edge, edge + caption, edge, edge};
}

// Screen position of the client area's top left corner. A window's rect is relative to its
// parent's client area, so the origins add up along the parent chain. With a captioned top-level
// window at (100,50), the client area starts at (103,72), and a borderless child at (10,20) in it
// starts at (113,92).
POINT ClientOrigin(const Window& window) {
    POINT origin{window.rect.left, window.rect.top};
    if (window.parent) {
        if (auto parent = Find(window.parent)) {
            POINT p = ClientOrigin(*parent);
            origin.x += p.x;
            origin.y += p.y;
        }
    }
    RECT nc = NonClient(window.style, window.exStyle);
    origin.x += nc.left;
    origin.y += nc.top;
    return origin;
}

// The id goes in the low word of wParam and the code in the high word, with the control's handle
// in lParam: id 5 and code 2 give 0x00020005. A control without a parent tells nobody.
void NotifyParent(const Window& control, WORD code) {
    if (control.parent)
        SendMessageA(control.parent, WM_COMMAND, MAKEWPARAM(control.id, code),
                     reinterpret_cast<LPARAM>(control.handle));
}

// Fallback for the control procedures. The default handling runs first, so the area is marked for
// repainting after the new text has been handled.
LRESULT ControlDefault(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProcA(control, message, wParam, lParam);
    if (message == WM_SETTEXT)
        InvalidateRect(control, nullptr, TRUE);
    return result;
}

// Cuts the text to fit and always terminates a usable buffer. The count leaves out the terminator:
// "Hello" into 4 bytes gives "Hel" and 3. A null buffer or a size below 1 writes nothing and
// returns 0.
int CopyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

void Complain(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("fw-ui: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

// The static initialiser runs once, on the first call, however many follow. Entry points that look
// up or add classes call this first, so an application class cannot take a built-in name before
// the built-in is there.
void EnsureBuiltinClasses() {
    static const bool done = [] {
        RegisterBuiltin("#32770", DialogClassProc);
        RegisterBuiltin("Static", StaticProc);
        RegisterBuiltin("Button", ButtonProc);
        RegisterBuiltin("Edit", EditProc);
        RegisterBuiltin("ComboBox", ComboBoxProc);
        RegisterBuiltin("ListBox", ListBoxProc);
        RegisterBuiltin("SysTabControl32", TabControlProc);
        RegisterBuiltin("SysListView32", ListViewProc);
        RegisterBuiltin("tooltips_class32", ToolTipProc);
        RegisterBuiltin("#32769", DefWindowProcA);
        return true;
    }();
    (void)done;
}

// Returns the previous hook, so a caller can put it back when done. Null turns the hook off.
CreationHook SetCreationHook(CreationHook hook) {
    return std::exchange(tCreationHook, hook);
}

PointerRestHook SetPointerRestHook(PointerRestHook hook) {
    return std::exchange(gPointerRestHook, hook);
}

void PointerRests(HWND window, POINT point) {
    if (gPointerRestHook)
        gPointerRestHook(window, point);
}

// Checks the class and parent, fills in the object, puts it in the table and the tree, and only
// then sends the creation messages. CreateWindowExA is this with no prepare step; prepare lets a
// caller set fields on the Window before its procedure has seen a message.
HWND CreateWindowWith(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param,
                      const std::function<void(Window&)>& prepare) {
    EnsureBuiltinClasses();
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto cls = Classes().find(className);
    if (cls == Classes().end()) {
        SetLastError(1407); // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    // Only a WS_CHILD window needs a live parent. For other styles the same argument names the
    // owner, and a handle that resolves to nothing leaves the window unowned.
    WindowPtr parentWindow = Find(parent);
    if ((style & WS_CHILD) && !parentWindow) {
        SetLastError(1406); // ERROR_TLW_WITH_WSCHILD
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->className = cls->second.name;
    w->text = windowName ? windowName : "";
    w->style = style;
    w->exStyle = exStyle;
    // CW_USEDEFAULT in x decides for y too, and in width for height, so whatever was passed in the
    // second value is replaced.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    // Negative sizes become 0, so right is never left of left and bottom never above top.
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->proc = cls->second.proc;
    w->instance = instance;
    // Extra bytes are kept in LONG_PTR slots, rounded up: with 8-byte slots, 12 bytes become (12 +
    // 7) / 8 = 2 slots, all zero.
    w->extra.assign((cls->second.windowExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child the menu argument carries the control id, not a menu.
        w->id = static_cast<int>(reinterpret_cast<intptr_t>(menuOrId));
    } else if (parentWindow) {
        w->owner = parent;
    }
    if (prepare)
        prepare(*w);
    // The window must be in the table and linked to its parent before any message goes out, since
    // its procedure may look up its own handle, its parent or its siblings.
    HWND handle = ToHandle(Windows().Insert(w));
    w->handle = handle;
    if (w->parent)
        parentWindow->children.push_back(handle);
    else
        TopLevel().push_back(handle);
    // Runs before WM_NCCREATE, so the hook sees the window ahead of its own procedure.
    if (tCreationHook)
        tCreationHook(handle);

    // CREATESTRUCTA lists height before width and y before x, hence the reversed order. windowName
    // and className are the caller's own pointers.
    CREATESTRUCTA cs{param,       instance,        menuOrId,
                     parent,      Height(w->rect), Width(w->rect),
                     w->rect.top, w->rect.left,    static_cast<LONG>(style),
                     windowName,  className,       exStyle};
    // A zero from WM_NCCREATE or -1 from WM_CREATE refuses the window. If the first refuses,
    // WM_CREATE is not sent.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        // Set after DestroyWindow, because the handlers run by it may change the last error.
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    // A handler can destroy its window and still report success. The pointer w stays valid then,
    // but the handle is dead and must not be returned. The same check is repeated around the later
    // messages.
    if (!IsWindow(handle))
        return nullptr;
    RECT client;
    GetClientRect(handle, &client);
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
    if ((style & WS_VISIBLE) && IsWindow(handle))
        SendMessageA(handle, WM_SHOWWINDOW, TRUE, 0);
    return IsWindow(handle) ? handle : nullptr;
}

// Prunes dead handles from the stored list and returns a copy, so callers can destroy or create
// windows while going through the result.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> live;
    for (HWND h : TopLevel())
        if (Find(h))
            live.push_back(h);
    TopLevel() = live;
    return live;
}

} // namespace fw::ui

using namespace fw::ui;

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    EnsureBuiltinClasses();
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& classes = Classes();
    // The lookup ignores case, so a name differing from a built-in only in case is refused as
    // well.
    if (classes.count(windowClass->lpszClassName)) {
        SetLastError(1410); // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    WindowClass c;
    c.name = windowClass->lpszClassName;
    c.proc = windowClass->lpfnWndProc;
    c.windowExtra = std::max(0, windowClass->cbWndExtra);
    c.instance = windowClass->hInstance;
    classes[c.name] = c;
    return static_cast<ATOM>(0xC000 + classes.size());
}

// Existing windows keep working, as they hold their own copy of the procedure and the class name.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    return className && Classes().erase(className) ? TRUE : FALSE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA windowClass) {
    EnsureBuiltinClasses();
    if (!className)
        return FALSE;
    auto it = Classes().find(className);
    if (it == Classes().end())
        return FALSE;
    if (windowClass) {
        *windowClass = WNDCLASSA{};
        windowClass->lpfnWndProc = it->second.proc;
        windowClass->cbWndExtra = it->second.windowExtra;
        windowClass->hInstance = it->second.instance;
        // Points into the stored class entry, so the name is good only until that class is
        // unregistered.
        windowClass->lpszClassName = it->second.name.c_str();
    }
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowWith(exStyle, className, windowName, style, x, y, width, height, parent, menuOrId,
                            instance, param, nullptr);
}

// Order: owned pop-ups, then WM_DESTROY downwards, then unlinking from the parent, then
// WM_NCDESTROY upwards with removal from the table. The handle resolves until that last step.
BOOL DestroyWindow(HWND handle) {
    auto w = Find(handle);
    if (!w) {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return FALSE;
    }
    // A handler may call DestroyWindow on a window already being destroyed. The flag, set before
    // any message goes out, makes that inner call succeed without sending everything twice.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    // Owned pop-ups (modal dialogs, message boxes) go first.
    for (HWND top : TopLevelWindows())
        if (auto t = Find(top); t && t->owner == handle)
            DestroyWindow(top);
    w->style &= ~WS_VISIBLE;
    SendDestroy(handle);
    if (w->parent) {
        if (auto parent = Find(w->parent)) {
            auto& list = parent->children;
            list.erase(std::remove(list.begin(), list.end(), handle), list.end());
        }
    }
    SendNcDestroyAndRemove(handle);
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    return Find(handle) ? TRUE : FALSE;
}

// Answers by style: a WS_CHILD window gives its parent, any other its owner, so a dialog reports
// the window that owns it. Null means neither, or a dead handle.
HWND GetParent(HWND handle) {
    auto w = Find(handle);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    return w->owner;
}

// Moves the window between lists so that it stands in just one: its parent's children, or TopLevel
// when it has no parent. It is added at the end, which is the bottom of the z-order. Styles stay
// as they are, so GetParent still goes by the old WS_CHILD bit.
HWND SetParent(HWND child, HWND newParent) {
    auto w = Find(child);
    auto p = Find(newParent);
    if (!w || (newParent && !p))
        return nullptr;
    HWND old = w->parent;
    if (auto oldParent = Find(old)) {
        auto& list = oldParent->children;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    } else {
        auto& list = TopLevel();
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    }
    w->parent = newParent;
    if (p)
        p->children.push_back(child);
    else
        TopLevel().push_back(child);
    // A window that had no parent reports the desktop, which keeps null free to mean failure.
    return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND handle, UINT flags) {
    auto w = Find(handle);
    if (!w)
        return nullptr;
    if (flags == GA_PARENT)
        return w->parent;
    HWND h = handle;
    while (auto x = Find(h)) {
        if (!x->parent)
            return h;
        h = x->parent;
    }
    return h;
}

// Climbs from handle towards the root, so a descendant at any depth counts, but a window is not
// its own child.
BOOL IsChild(HWND parent, HWND handle) {
    for (auto w = Find(handle); w && w->parent; w = Find(w->parent))
        if (w->parent == parent)
            return TRUE;
    return FALSE;
}

HWND GetWindow(HWND handle, UINT command) {
    auto w = Find(handle);
    if (!w)
        return nullptr;
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER)
        return w->owner;
    auto parent = Find(w->parent);
    // Siblings are the parent's children in z-order or, without a parent, the live top-level
    // windows. Next means one step towards the back of the list, and null is returned past either
    // end.
    const std::vector<HWND> siblings = parent ? parent->children : TopLevelWindows();
    auto it = std::find(siblings.begin(), siblings.end(), handle);
    if (it == siblings.end())
        return nullptr;
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetTopWindow(HWND handle) {
    return handle ? GetWindow(handle, GW_CHILD) : nullptr;
}

// Made on first use, and again if its handle no longer resolves. It goes straight into the handle
// table and not into TopLevel, so it is not listed among the top-level windows.
HWND GetDesktopWindow() {
    if (!Find(gDesktop)) {
        EnsureBuiltinClasses();
        auto w = std::make_shared<Window>();
        w->className = "#32769";
        w->style = WS_VISIBLE;
        w->rect = kScreen;
        w->proc = DefWindowProcA;
        gDesktop = ToHandle(Windows().Insert(w));
        w->handle = gDesktop;
    }
    return gDesktop;
}

// Gathers the handles before the first callback. A callback may destroy windows further on, so
// each is checked before its turn. A null parent gives the top-level windows without their
// children. The callback stops the walk by returning FALSE, and the result is still TRUE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param) {
    if (!callback)
        return FALSE;
    std::vector<HWND> all;
    if (auto w = Find(parent))
        CollectDescendants(*w, all);
    else if (!parent || parent == gDesktop)
        all = TopLevelWindows();
    for (HWND h : all) {
        if (!IsWindow(h))
            continue;
        if (!callback(h, param))
            break;
    }
    return TRUE;
}

// Looks at one level only, not at deeper descendants. The search starts after childAfter, so
// passing the last match back finds the next one. Class names match without regard to case, while
// the text must match exactly; a null filter matches everything.
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    std::vector<HWND> list;
    if (auto p = Find(parent))
        list = p->children;
    else
        list = TopLevelWindows();
    auto it = list.begin();
    if (childAfter) {
        it = std::find(list.begin(), list.end(), childAfter);
        if (it == list.end())
            return nullptr;
        ++it;
    }
    for (; it != list.end(); ++it) {
        auto w = Find(*it);
        if (!w)
            continue;
        // A class atom is a small integer in place of a pointer, so it must not reach strcasecmp.
        if (className && !IS_INTRESOURCE(className) && strcasecmp(w->className.c_str(), className) != 0)
            continue;
        if (windowName && w->text != windowName)
            continue;
        return *it;
    }
    return nullptr;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    return FindWindowExA(nullptr, nullptr, className, windowName);
}

int GetClassNameA(HWND handle, LPSTR buffer, int size) {
    auto w = Find(handle);
    if (!w)
        return 0;
    return CopyOut(w->className, buffer, size);
}

int GetDlgCtrlID(HWND handle) {
    auto w = Find(handle);
    return w ? w->id : 0;
}

// Searches direct children only and returns the first in z-order, so with duplicate ids the
// topmost one wins.
HWND GetDlgItem(HWND dialog, int id) {
    auto w = Find(dialog);
    if (!w)
        return nullptr;
    for (HWND child : w->children)
        if (auto c = Find(child); c && c->id == id)
            return child;
    SetLastError(1421); // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
    auto w = Find(handle);
    if (!w) {
        SetLastError(1400);
        return 0;
    }
    // The DWLP_ indexes are non-negative offsets that would otherwise fall into the extra storage,
    // so for a dialog they are tried first. Other non-negative indexes go on to the extra slots.
    const bool dialog = w->dialogProc || strcasecmp(w->className.c_str(), "#32770") == 0;
    if (dialog && index >= 0) {
        if (index == DWLP_MSGRESULT)
            return w->dialogResult;
        if (index == DWLP_DLGPROC)
            return reinterpret_cast<LONG_PTR>(w->dialogProc);
        if (index == DWLP_USER)
            return w->dialogUser;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_ID:
        return w->id;
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_USERDATA:
        return w->userData;
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    }
    // The index is a byte offset: with 8-byte slots, 8 to 15 all reach slot 1. An offset beyond
    // the slots is an invalid index.
    if (index >= 0 && static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size())
        return w->extra[index / sizeof(LONG_PTR)];
    SetLastError(1413); // ERROR_INVALID_INDEX
    return 0;
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    auto w = Find(handle);
    if (!w) {
        SetLastError(1400);
        return 0;
    }
    // The old value is read before anything changes, since it is what the caller gets back. When
    // GWL_WNDPROC is replaced, this lets the new procedure pass messages on to the old one.
    LONG_PTR old = GetWindowLongPtrA(handle, index);
    const bool dialog = w->dialogProc || strcasecmp(w->className.c_str(), "#32770") == 0;
    if (dialog && index >= 0) {
        if (index == DWLP_MSGRESULT) {
            w->dialogResult = value;
            return old;
        }
        if (index == DWLP_DLGPROC) {
            w->dialogProc = reinterpret_cast<DLGPROC>(value);
            return old;
        }
        if (index == DWLP_USER) {
            w->dialogUser = value;
            return old;
        }
    }
    switch (index) {
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        return old;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        return old;
    case GWL_ID:
        w->id = static_cast<int>(value);
        return old;
    case GWL_WNDPROC:
        // A null procedure is refused and the current one stays, since messages to the window need
        // one to go to.
        if (!value)
            return 0;
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_USERDATA:
        w->userData = value;
        return old;
    case GWL_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    }
    if (index >= 0 && static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size()) {
        w->extra[index / sizeof(LONG_PTR)] = value;
        return old;
    }
    SetLastError(1413);
    return 0;
}

LONG GetWindowLongA(HWND handle, int index) {
    return static_cast<LONG>(GetWindowLongPtrA(handle, index));
}
LONG SetWindowLongA(HWND handle, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrA(handle, index, value));
}

// Asks the window by message instead of reading its text field, so a control's own procedure can
// answer. The buffer is terminated first and is thus a valid empty string even when the handle is
// dead.
int GetWindowTextA(HWND handle, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (!IsWindow(handle))
        return 0;
    return static_cast<int>(SendMessageA(handle, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND handle) {
    return IsWindow(handle) ? static_cast<int>(SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL SetWindowTextA(HWND handle, LPCSTR text) {
    if (!IsWindow(handle))
        return FALSE;
    // Null text is sent as an empty string, so a handler gets a pointer it can read.
    return SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// The client area starts at (0,0). A 200x100 window with WS_CAPTION and WS_THICKFRAME has borders
// {4, 23, 4, 4}, leaving 200 - 8 = 192 by 100 - 27 = 73. A window smaller than its borders gives 0
// and not a negative size.
BOOL GetClientRect(HWND handle, LPRECT rect) {
    auto w = Find(handle);
    if (!w || !rect)
        return FALSE;
    RECT nc = NonClient(w->style, w->exStyle);
    *rect = RECT{0, 0, std::max<LONG>(0, Width(w->rect) - nc.left - nc.right),
                 std::max<LONG>(0, Height(w->rect) - nc.top - nc.bottom)};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    auto w = Find(handle);
    if (!w || !rect)
        return FALSE;
    // The stored rect is relative to the parent's client area, so only the parent's origin is
    // added. A top-level window is already in screen coordinates.
    POINT origin{0, 0};
    if (auto parent = Find(w->parent))
        origin = ClientOrigin(*parent);
    *rect = RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x,
                 w->rect.bottom + origin.y};
    return TRUE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point) {
    auto w = Find(handle);
    if (!w || !point)
        return FALSE;
    POINT origin = ClientOrigin(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND handle, LPPOINT point) {
    auto w = Find(handle);
    if (!w || !point)
        return FALSE;
    POINT origin = ClientOrigin(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

// Goes through screen coordinates: add the origin of from, subtract that of to. A null handle has
// origin (0,0) and so stands for the screen. The shift is also returned, x in the low word and y
// in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (auto w = Find(from))
        a = ClientOrigin(*w);
    if (auto w = Find(to))
        b = ClientOrigin(*w);
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}

// Works out the new rect, z-order and visibility first and then sends a single
// WM_WINDOWPOSCHANGED, so the handler sees the final state. With {10,10,110,60}, SWP_NOMOVE and a
// size of 50x20, the rect becomes {10,10,60,30}.
BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto w = Find(handle);
    if (!w) {
        SetLastError(1400);
        return FALSE;
    }
    RECT old = w->rect;
    RECT next = old;
    if (!(flags & SWP_NOMOVE)) {
        next.left = x;
        next.top = y;
    }
    int width = (flags & SWP_NOSIZE) ? Width(old) : std::max(0, cx);
    int height = (flags & SWP_NOSIZE) ? Height(old) : std::max(0, cy);
    next.right = next.left + width;
    next.bottom = next.top + height;
    w->rect = next;
    if (!(flags & SWP_NOZORDER)) {
        if (auto parent = Find(w->parent))
            MoveInZOrder(*parent, handle, insertAfter);
    }
    if (flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
        w->style &= ~WS_VISIBLE;
    // The flags sent on tell what really changed: a move to the same place is reported with
    // SWP_NOMOVE, even if the caller did not pass it. The message goes out even when nothing
    // changed.
    const bool moved = next.left != old.left || next.top != old.top;
    const bool sized = Width(next) != Width(old) || Height(next) != Height(old);
    WINDOWPOS pos{handle, insertAfter, next.left, next.top, Width(next), Height(next), flags};
    if (!moved)
        pos.flags |= SWP_NOMOVE;
    if (!sized)
        pos.flags |= SWP_NOSIZE;
    SendMessageA(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    if (!SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    if (repaint)
        InvalidateRect(handle, nullptr, TRUE);
    return TRUE;
}

// The reverse of GetClientRect, from the same border widths: a client area of 192x73 at (0,0) with
// WS_CAPTION and WS_THICKFRAME grows to {-4, -23, 196, 77}, which is 200x100.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect)
        return FALSE;
    RECT nc = NonClient(style, exStyle);
    rect->left -= nc.left;
    rect->top -= nc.top;
    rect->right += nc.right;
    rect->bottom += nc.bottom;
    return TRUE;
}

// Returns whether the window was visible before, not whether the call worked. WM_SHOWWINDOW goes
// out only on a real change.
BOOL ShowWindow(HWND handle, int command) {
    auto w = Find(handle);
    if (!w)
        return FALSE;
    const bool was = (w->style & WS_VISIBLE) != 0;
    const bool show = command != SW_HIDE;
    if (was != show) {
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        SendMessageA(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    return was ? TRUE : FALSE;
}

// Needs WS_VISIBLE on the window and on each ancestor up to the root, so a shown control in a
// hidden dialog is not visible.
BOOL IsWindowVisible(HWND handle) {
    for (auto w = Find(handle); w; w = Find(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (!w->parent)
            return TRUE;
    }
    return FALSE;
}

// Returns whether the window was disabled before the call. When the state already matches, it
// returns without sending WM_ENABLE.
BOOL EnableWindow(HWND handle, BOOL enable) {
    auto w = Find(handle);
    if (!w)
        return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable)
        return wasDisabled ? TRUE : FALSE;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // A disabled window must not keep the keyboard, and neither may its descendants, so focus is
    // dropped before WM_ENABLE arrives.
    if (!enable && (gFocus == handle || IsChild(handle, gFocus)))
        SetFocus(nullptr);
    SendMessageA(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
    auto w = Find(handle);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetFocus(HWND handle) {
    HWND old = gFocus;
    if (handle && !IsWindow(handle))
        return nullptr;
    if (old == handle)
        return old;
    // Changed before WM_KILLFOCUS is sent, so GetFocus called in that handler already names the
    // new window.
    gFocus = handle;
    if (IsWindow(old))
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed the new window.
    // WM_SETFOCUS is sent only if the focus is still where this call put it.
    if (handle && gFocus == handle)
        SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return IsWindow(old) ? old : nullptr;
}

HWND GetFocus() {
    return IsWindow(gFocus) ? gFocus : nullptr;
}

HWND SetActiveWindow(HWND handle) {
    HWND old = gActive;
    gActive = handle;
    return IsWindow(old) ? old : nullptr;
}

HWND GetActiveWindow() {
    return IsWindow(gActive) ? gActive : nullptr;
}

BOOL BringWindowToTop(HWND handle) {
    return SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Only records the area; painting waits for UpdateWindow or another sender of WM_PAINT. A null
// rect means the whole client area.
BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL) {
    auto w = Find(handle);
    if (!w)
        return FALSE;
    RECT r;
    if (rect)
        r = *rect;
    else
        GetClientRect(handle, &r);
    w->invalid.push_back(r);
    ++w->invalidations;
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT*) {
    auto w = Find(handle);
    if (!w)
        return FALSE;
    w->invalid.clear();
    return TRUE;
}

// Paints at once, inside the call, but only if some area is pending.
BOOL UpdateWindow(HWND handle) {
    auto w = Find(handle);
    if (!w)
        return FALSE;
    if (!w->invalid.empty())
        SendMessageA(handle, WM_PAINT, 0, 0);
    return TRUE;
}

// The children get a null rect, so their whole client areas are invalidated, as the rect given is
// in this window's coordinates. With RDW_UPDATENOW they paint before this window does.
BOOL RedrawWindow(HWND handle, const RECT* rect, HRGN, UINT flags) {
    auto w = Find(handle);
    if (!w)
        return FALSE;
    if (flags & RDW_INVALIDATE)
        InvalidateRect(handle, rect, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE)
        ValidateRect(handle, rect);
    if (flags & RDW_ALLCHILDREN)
        for (HWND child : std::vector<HWND>(w->children))
            RedrawWindow(child, nullptr, nullptr, flags);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(handle);
    return TRUE;
}

// Returns the smallest rectangle around all pending areas: {0,0,10,10} and {20,5,30,8} give
// {0,0,30,10}. With nothing pending, it returns FALSE and an empty rect.
BOOL GetUpdateRect(HWND handle, LPRECT rect, BOOL) {
    auto w = Find(handle);
    if (!w || w->invalid.empty()) {
        if (rect)
            *rect = RECT{};
        return FALSE;
    }
    if (rect) {
        RECT u = w->invalid.front();
        for (const RECT& r : w->invalid) {
            u.left = std::min(u.left, r.left);
            u.top = std::min(u.top, r.top);
            u.right = std::max(u.right, r.right);
            u.bottom = std::max(u.bottom, r.bottom);
        }
        *rect = u;
    }
    return TRUE;
}

HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    auto w = Find(handle);
    if (!w || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    // The pending area is read before it is cleared, or rcPaint would come out empty. Clearing it
    // here means that areas invalidated during painting stay pending for the next round.
    GetUpdateRect(handle, &paint->rcPaint, FALSE);
    paint->fErase = TRUE;
    w->invalid.clear();
    paint->hdc = GetDC(handle);
    return paint->hdc;
}

// Releases the device context taken by BeginPaint, so each successful BeginPaint needs one
// EndPaint with the same structure.
BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc)
        ReleaseDC(handle, paint->hdc);
    return TRUE;
}
