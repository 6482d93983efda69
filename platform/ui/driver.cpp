// The test driver: a person's clicks, typing, picks and keys, and answers for modal requests.
#include "fw/ui_driver.h"
#include "ui/window.h"

#include "win/commctrl.h"

#include <cstring>
#include <strings.h>

namespace fw::ui {

namespace {

// Stands in for a person at the windows of the running program. The input methods check that their
// target can be used, send it the messages a mouse or keyboard would cause, then pump the queue so
// that posted work is done before they return. Modal requests come in through the responder set by
// the constructor and are matched against a queue of answers in the order they were added. An
// answer therefore has to be queued before the action that opens the dialog or box.
const char* KindName(ModalKind kind) {
    switch (kind) {
    case ModalKind::Dialog:
        return "dialog";
    case ModalKind::MessageBox:
        return "message box";
    case ModalKind::FileOpen:
    case ModalKind::FileSave:
        return "file dialog";
    case ModalKind::Color:
        return "colour dialog";
    case ModalKind::Folder:
        return "folder dialog";
    }
    return "request";
}

// Open and save count as one kind because AnswerNextFile queues FileOpen for both; other kinds
// must match exactly.
bool SameKind(ModalKind a, ModalKind b) {
    auto file = [](ModalKind k) { return k == ModalKind::FileOpen || k == ModalKind::FileSave; };
    return a == b || (file(a) && file(b));
}

// Client rectangles start at 0,0, so half of right and bottom is the middle: 75 by 23 gives 37,11.
LPARAM CenterOf(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return MAKELPARAM(client.right / 2, client.bottom / 2);
}

// The dialog that handles a key pressed in a window: the outermost dialog it sits in.
HWND KeyDialog(HWND focus) {
    HWND found = nullptr;
    for (HWND h = focus; h;) {
        WindowPtr w = Find(h);
        if (!w)
            break;
        if (strcasecmp(w->className.c_str(), "#32770") == 0)
            found = h;
        // The climb ends at the first window that is not a child, after its class was checked, so
        // a popup dialog counts itself but never the window behind it.
        if (!(w->style & WS_CHILD))
            break;
        h = w->parent;
    }
    return found;
}

} // namespace

Driver::Driver() {
    // The callback holds this object's address, so the driver must stay in place until its
    // destructor puts the previous responder back. Nested drivers must end in reverse order.
    previous_ = SetResponder([this](ModalRequest& request) { return Respond(request); });
}

Driver::~Driver() {
    SetResponder(std::move(previous_));
}

// Searches depth first, a child's whole subtree before its next sibling, so the first match wins
// if an id repeats. The root's own id is not tested.
HWND Driver::Item(HWND root, int id) {
    WindowPtr w = Find(root);
    if (!w)
        return nullptr;
    for (HWND child : w->children) {
        if (GetDlgCtrlID(child) == id)
            return child;
        if (HWND deeper = Item(child, id))
            return deeper;
    }
    return nullptr;
}

bool Driver::Usable(HWND window) {
    if (!IsWindow(window) || !IsWindowVisible(window))
        return false;
    // A disabled ancestor blocks input even when the window's own state is enabled, so the whole
    // parent chain is checked.
    for (HWND h = window; h; h = GetAncestor(h, GA_PARENT))
        if (!IsWindowEnabled(h))
            return false;
    return true;
}

bool Driver::Click(HWND window) {
    if (!Usable(window))
        return false;
    // Focus moves before the button goes down, so the control losing focus can react before the
    // click takes effect.
    if (GetWindowLongA(window, GWL_STYLE) & WS_TABSTOP)
        SetFocus(window);
    const LPARAM at = CenterOf(window);
    SendMessageA(window, WM_LBUTTONDOWN, 0x0001, at);
    SendMessageA(window, WM_LBUTTONUP, 0, at);
    PumpMessages();
    return true;
}

bool Driver::ClickAt(HWND window, POINT point, bool right) {
    if (!Usable(window))
        return false;
    const LPARAM at = MAKELPARAM(point.x, point.y);
    SendMessageA(window, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? 0x0002 : 0x0001, at);
    // The button-down handler may have destroyed the window.
    if (IsWindow(window))
        SendMessageA(window, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
    PumpMessages();
    return true;
}

bool Driver::Hover(HWND window, POINT point) {
    if (!Usable(window))
        return false;
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    if (IsWindow(window))
        PointerRests(window, point);
    PumpMessages();
    return true;
}

// An empty optional means no tooltip is visible, which differs from a visible one with empty text.
std::optional<std::string> Driver::ShownToolTip() {
    for (HWND top : TopLevelWindows()) {
        WindowPtr w = Find(top);
        if (w && w->className == TOOLTIPS_CLASSA && (w->style & WS_VISIBLE))
            return w->text;
    }
    return std::nullopt;
}

bool Driver::Type(HWND edit, const std::string& text) {
    // Typing into a combo box goes to its edit child. Without one the handle is null and Usable
    // refuses it.
    if (WindowPtr w = Find(edit); w && w->className == "ComboBox")
        edit = FindWindowExA(edit, nullptr, "Edit", nullptr);
    if (!Usable(edit))
        return false;
    SetFocus(edit);
    // With everything selected, the first typed character replaces the old text. Empty text has no
    // such character, so a backspace deletes the selection instead.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    if (text.empty())
        SendMessageA(edit, WM_CHAR, VK_BACK, 0);
    return TypeMore(edit, text);
}

bool Driver::TypeMore(HWND edit, const std::string& text) {
    if (WindowPtr w = Find(edit); w && w->className == "ComboBox")
        edit = FindWindowExA(edit, nullptr, "Edit", nullptr);
    if (!Usable(edit))
        return false;
    SetFocus(edit);
    for (char c : text) {
        // Any character may close the window; the rest of the text is then dropped and the caller
        // gets false.
        if (!IsWindow(edit))
            return false;
        // The cast stops bytes above 127 from being sign-extended: 0xE9 must arrive as 233.
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    PumpMessages();
    return true;
}

bool Driver::Pick(HWND list, const std::string& itemText) {
    WindowPtr w = Find(list);
    if (!w)
        return false;
    const bool combo = w->className == "ComboBox";
    const LRESULT count = SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
        // One extra byte holds the terminator, so a length of 5 needs 6. An error result, being
        // negative, counts as length 0.
        std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(strlen(text.c_str()));
        if (text == itemText)
            return PickIndex(list, static_cast<int>(i));
    }
    return false;
}

bool Driver::PickIndex(HWND list, int index) {
    if (!Usable(list))
        return false;
    SetFocus(list);
    const bool picked = PickListItem(list, index);
    PumpMessages();
    return picked;
}

bool Driver::SelectTab(HWND tab, int index) {
    RECT r;
    if (!Usable(tab) || !TabItemRect(tab, index, r))
        return false;
    SendMessageA(tab, WM_LBUTTONDOWN, 0x0001, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    SendMessageA(tab, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    PumpMessages();
    // The selection is read back after pumping, so a click that did not change the tab reports
    // false.
    return IsWindow(tab) && SendMessageA(tab, TCM_GETCURSEL, 0, 0) == index;
}

bool Driver::PressKey(HWND focus, int virtualKey) {
    if (!Usable(focus))
        return false;
    SetFocus(focus);
    MSG msg{focus, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1, Now(), {0, 0}};
    // The key reads as down only while the message is handled. Restoring the earlier state keeps a
    // modifier held if the caller was already holding it.
    const bool wasDown = GetKeyState(virtualKey) < 0;
    SetKeyDown(virtualKey, true);
    // Inside a dialog the key goes through IsDialogMessageA, which handles navigation such as Tab
    // and Enter and dispatches other keys itself; dispatching again here would deliver them twice.
    if (HWND dialog = KeyDialog(focus)) {
        IsDialogMessageA(dialog, &msg);
    } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    SetKeyDown(virtualKey, wasDown);
    if (IsWindow(focus))
        SendMessageA(focus, WM_KEYUP, static_cast<WPARAM>(virtualKey), 1);
    PumpMessages();
    return true;
}

void Driver::AdvanceTime(DWORD milliseconds) {
    AdvanceClock(milliseconds);
    PumpMessages();
}

void Driver::AnswerNextDialog(DialogAnswer answer) {
    answers_.push_back(Answer{ModalKind::Dialog, std::move(answer), 0, {}, 0});
}

void Driver::AnswerNextMessageBox(int result) {
    answers_.push_back(Answer{ModalKind::MessageBox, nullptr, result, {}, 0});
}

void Driver::AnswerNextFile(const std::string& path, bool accept) {
    answers_.push_back(Answer{ModalKind::FileOpen, nullptr, accept ? IDOK : IDCANCEL, path, 0});
}

void Driver::AnswerNextFolder(const std::string& path, bool accept) {
    answers_.push_back(Answer{ModalKind::Folder, nullptr, accept ? IDOK : IDCANCEL, path, 0});
}

void Driver::AnswerNextColor(COLORREF color, bool accept) {
    answers_.push_back(Answer{ModalKind::Color, nullptr, accept ? IDOK : IDCANCEL, {}, color});
}

INT_PTR Driver::Respond(ModalRequest& request) {
    // Requests are recorded before matching, so unanswered ones appear in the logs too.
    if (request.kind == ModalKind::MessageBox)
        messageBoxes_.push_back(request.text);
    if (request.kind == ModalKind::Dialog)
        dialogs_.push_back(request.templateId);
    // Only the front answer is considered. On a mismatch it stays queued and the request gets -1.
    if (answers_.empty() || !SameKind(answers_.front().kind, request.kind)) {
        ++unanswered_;
        Complain("the driver has no answer for the %s \"%s\" (template %d)%s", KindName(request.kind),
                 request.text.c_str(), request.templateId,
                 answers_.empty() ? "" : ": the next answer is for another kind");
        return -1;
    }
    // The answer leaves the queue before its callback runs, because the callback may open another
    // modal request that needs the next answer.
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    switch (request.kind) {
    case ModalKind::Dialog:
        if (answer.dialog)
            answer.dialog(*this, request.window);
        return 0;
    case ModalKind::MessageBox:
        return answer.result;
    case ModalKind::Color:
        if (answer.result == IDOK)
            request.color = answer.color;
        return answer.result;
    default:
        // The request's path is left untouched on cancel.
        if (answer.result == IDOK)
            request.path = answer.path;
        return answer.result;
    }
}

} // namespace fw::ui
