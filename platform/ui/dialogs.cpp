// Dialogs from templates: modeless and modal, the default dialog procedure, keyboard navigation,
// dialog items, message boxes, and the responder that answers whatever is modal.
#include "fw/ui.h"
#include "ui/dialog_template.h"
#include "ui/window.h"
#include "win/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace fw::ui {

namespace {

// Builds dialogs from text templates and runs them without waiting for a person. BuildDialog loads
// the template, creates the hidden frame and its controls, then sends WM_INITDIALOG; a modeless
// dialog is returned to the caller, while a modal one is handed to the process-wide responder held
// here. The outcome travels through the window record: EndDialog sets dialogEnded and endResult,
// and DialogBoxParamA reads them before it destroys the window. DefDlgProcA gives the dialog
// procedure the first word on each message, and IsDialogMessageA turns keys into commands and
// focus moves. The rest serves dialog items, message boxes, and fixed icons, colors and metrics.
Responder& TheResponder() {
    return Immortal<Responder>();
}

bool IsDialogClass(const Window& w) {
    // A template may name its own class, so a window with a dialog procedure counts as a dialog
    // whatever its class is called.
    return strcasecmp(w.className.c_str(), "#32770") == 0 || w.dialogProc;
}

// Messages whose dialog-procedure result is the message's own result, not DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    // A WM_CTLCOLOR message returns a brush, for example, so the procedure's result must reach the
    // sender unchanged. For the rest a nonzero result only means "handled".
    switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return true;
    }
    return false;
}

// Walks the children depth first and appends to the list, so the order of children is the tab
// order. A hidden or disabled child is skipped together with everything inside it.
void CollectTabStops(HWND parent, std::vector<HWND>& out) {
    auto w = Find(parent);
    if (!w)
        return;
    for (HWND child : w->children) {
        auto c = Find(child);
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED))
            continue;
        // A container is entered and is not a stop itself. The class test matters because style
        // bits depend on the class: DS_CONTROL is 0x400, which on a combo box is
        // CBS_NOINTEGRALHEIGHT.
        if ((c->exStyle & WS_EX_CONTROLPARENT) || (IsDialogClass(*c) && (c->style & DS_CONTROL)))
            CollectTabStops(child, out);
        else if (c->style & WS_TABSTOP)
            out.push_back(child);
    }
}

HWND FirstTabStop(HWND dialog) {
    std::vector<HWND> stops;
    CollectTabStops(dialog, stops);
    return stops.empty() ? nullptr : stops.front();
}

// Loads and reads the template of a dialog; Complain says why it cannot.
bool LoadTemplate(HINSTANCE instance, LPCSTR name, DialogTemplate& tpl, int& id) {
    // A template named by a string gets id 0, in the messages here and in the window's templateId.
    id = IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0;
    HRSRC found = FindResourceA(instance, name, RT_DIALOG);
    HGLOBAL data = found ? LoadResource(instance, found) : nullptr;
    const char* text = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    // A failure in any of the three steps above ends up as a null text, so one test covers them
    // all.
    if (!text) {
        Complain("dialog template %d not found", id);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    std::string error;
    // The length comes from the resource, so the text needs no terminating zero.
    if (!ParseDialogTemplate(text, SizeofResource(instance, found), tpl, error)) {
        Complain("dialog template %d: %s", id, error.c_str());
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

HWND BuildDialog(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param, bool modal) {
    DialogTemplate tpl;
    int id = 0;
    if (!LoadTemplate(instance, name, tpl, id))
        return nullptr;
    // The frame stays hidden while the controls are created and WM_INITDIALOG runs. Whether the
    // template wanted it visible is looked up again at the end.
    DWORD style = tpl.style & ~WS_VISIBLE;
    // A modal dialog is a top-level window even if its template says WS_CHILD, and the placement
    // below relies on that.
    if (modal)
        style &= ~WS_CHILD;
    RECT nc = NonClient(style, tpl.exStyle);
    // The template gives the client size, so the frame is added on top: 200 x 100 units are 300 x
    // 163 pixels plus the margins.
    const int width = DialogUnitsToPixelsX(tpl.cx) + nc.left + nc.right;
    const int height = DialogUnitsToPixelsY(tpl.cy) + nc.top + nc.bottom;
    int x = DialogUnitsToPixelsX(tpl.x);
    int y = DialogUnitsToPixelsY(tpl.y);
    // A child keeps its position relative to the parent. Other dialogs are placed over the
    // parent's window, or over the whole 1920 x 1080 screen without one: a centered dialog 300
    // pixels wide then starts at x = (1920 - 300) / 2 = 810.
    if (!(style & WS_CHILD)) {
        RECT over{0, 0, 1920, 1080};
        if (parent)
            GetWindowRect(parent, &over);
        if ((style & DS_CENTER) || modal) {
            x = over.left + (over.right - over.left - width) / 2;
            y = over.top + (over.bottom - over.top - height) / 2;
        } else {
            x += over.left;
            y += over.top;
        }
    }
    HWND dialog = CreateWindowWith(tpl.exStyle, tpl.className.c_str(), tpl.caption.c_str(), style, x, y,
                                   width, height, parent, nullptr, instance, nullptr, [&](Window& w) {
                                       // DefDlgProcA finds the procedure in this record, and
                                       // DialogBoxParamA passes the template id on to the
                                       // responder.
                                       w.dialogProc = proc;
                                       w.templateId = id;
                                   });
    if (!dialog) {
        Complain("dialog %d could not be created", id);
        return nullptr;
    }
    for (const ControlTemplate& c : tpl.controls) {
        HWND control = CreateWindowExA(
            c.exStyle, c.className.c_str(), c.text.c_str(), c.style, DialogUnitsToPixelsX(c.x),
            DialogUnitsToPixelsY(c.y), DialogUnitsToPixelsX(c.cx), DialogUnitsToPixelsY(c.cy), dialog,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), instance, nullptr);
        // DS_NOFAILCREATE lets the dialog go on without the control. Otherwise the half-built
        // dialog is destroyed, so the caller gets a full set of controls or null.
        if (!control && !(tpl.style & DS_NOFAILCREATE)) {
            Complain("dialog %d: control %d of class %s could not be created", id, c.id, c.className.c_str());
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    HWND focus = FirstTabStop(dialog);
    // Sent once all controls exist, so the procedure can fill them in. The first tab stop goes
    // along as the proposed focus.
    const LRESULT setFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    // The procedure may have destroyed its dialog while handling the message.
    if (!IsWindow(dialog))
        return nullptr;
    // A nonzero answer accepts the proposed focus; zero leaves the focus where the procedure put
    // it.
    if (setFocus && IsWindow(focus))
        SetFocus(focus);
    if ((tpl.style & WS_VISIBLE) && !modal) {
        // EndDialog may already have been called from WM_INITDIALOG, and showing the window would
        // undo its hiding. Modal dialogs are shown by DialogBoxParamA.
        if (auto w = Find(dialog); w && !w->dialogEnded)
            ShowWindow(dialog, SW_SHOW);
    }
    return dialog;
}

} // namespace

INT_PTR AskModal(ModalRequest& request, const char* what) {
    Responder responder = TheResponder(); // a copy: the responder may replace itself
    if (!responder) {
        Complain("%s has no responder: failing instead of waiting for a person", what);
        // Callers treat -1 as failure, whether it comes from here or from the responder itself.
        return -1;
    }
    return responder(request);
}

Responder SetResponder(Responder responder) {
    // Hands back the previous responder, so a caller can put it back later. An empty one makes
    // modal calls fail at once.
    return std::exchange(TheResponder(), std::move(responder));
}

} // namespace fw::ui

using namespace fw::ui;

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    return BuildDialog(instance, templateName, parent, proc, param, false);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    HWND dialog = BuildDialog(instance, templateName, owner, proc, param, true);
    if (!dialog)
        return -1;
    auto w = Find(dialog);
    if (!w->dialogEnded)
        ShowWindow(dialog, SW_SHOW);
    // Remembered so that an owner which was already disabled stays disabled afterwards.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    // A dialog that ended itself during WM_INITDIALOG has its result already, so the responder is
    // not asked.
    if (!w->dialogEnded && IsWindow(dialog)) {
        ModalRequest request;
        request.kind = ModalKind::Dialog;
        request.window = dialog;
        request.templateId = w->templateId;
        request.text = w->text;
        char what[64];
        std::snprintf(what, sizeof what, "modal dialog %d", w->templateId);
        // A result set through EndDialog wins over a -1 from the responder.
        if (AskModal(request, what) == -1 && !w->dialogEnded) {
            w->dialogEnded = true;
            w->endResult = -1;
        }
        // Messages still waiting, such as a posted click, get their chance to end the dialog
        // before it is judged to be left open.
        PumpMessages();
        if (!w->dialogEnded) {
            Complain("modal dialog %d was left open by its responder: failing it", w->templateId);
            w->dialogEnded = true;
            w->endResult = -1;
        }
    }
    const INT_PTR result = w->endResult;
    // The owner is enabled before the dialog goes away, the usual order on Windows, because a
    // disabled window cannot take the activation back.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto w = Find(dialog);
    if (!w)
        return FALSE;
    // Only marks and hides the dialog. DialogBoxParamA destroys a modal one once its responder is
    // done; a modeless one keeps its window.
    w->dialogEnded = true;
    w->endResult = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(dialog);
    if (!w)
        return 0;
    if (w->dialogProc) {
        const INT_PTR handled = w->dialogProc(dialog, message, wParam, lParam);
        // For most messages nonzero says "handled" and the real result is the one stored in the
        // window. Zero falls through to the default handling below.
        if (handled)
            return ReturnsDirectly(message) ? handled : w->dialogResult;
        if (!IsWindow(dialog))
            return 0;
    }
    switch (message) {
    case WM_CLOSE:
        // Closing becomes the Cancel command, so the procedure decides what happens. It is sent
        // even without a Cancel button, then with a null handle.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    case DM_GETDEFID:
        // The id sits in the low word and the marker in the high word, which IsDialogMessageA
        // checks before it trusts the id.
        return MAKELONG(w->defaultId, DC_HASDEFID);
    case DM_SETDEFID:
        w->defaultId = static_cast<int>(wParam);
        return TRUE;
    case WM_INITDIALOG:
    case WM_GETDLGCODE:
        // For WM_INITDIALOG this zero tells BuildDialog to leave the focus alone.
        return 0;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

namespace fw::ui {
LRESULT CALLBACK DialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefDlgProcA(h, m, w, l);
}
} // namespace fw::ui

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    CollectTabStops(dialog, stops);
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    // Also the way in when the given control is null, hidden, disabled or no tab stop: start at
    // the end the direction comes from.
    if (it == stops.end())
        return previous ? stops.back() : stops.front();
    size_t at = static_cast<size_t>(it - stops.begin());
    // Adding the size before subtracting keeps the unsigned index from wrapping below zero: with
    // three stops, going back from 0 gives (0 + 3 - 1) % 3 = 2.
    at = previous ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    return stops[at];
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    // FALSE means the message is not for this dialog and the caller must deliver it. TRUE means it
    // was dealt with here, dispatching included, so the caller must not dispatch it again.
    if (!msg || !IsWindow(dialog) || !(msg->hwnd == dialog || IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The control with the key says which keys it wants itself; those leave the switch and are
        // dispatched normally.
        const LRESULT code =
            SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        switch (msg->wParam) {
        case VK_RETURN: {
            if (code & DLGC_WANTALLKEYS)
                break;
            int id = IDOK;
            // Enter presses the focused push button if there is one, else the dialog's default
            // button, else IDOK.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                id = GetDlgCtrlID(msg->hwnd);
            } else {
                const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(def) == DC_HASDEFID)
                    id = LOWORD(def);
            }
            HWND button = GetDlgItem(dialog, id);
            // A disabled button swallows the key. A missing one does not: the command still goes
            // out, with a null handle.
            if (button && !IsWindowEnabled(button))
                return TRUE;
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE:
            if (code & DLGC_WANTALLKEYS)
                break;
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return TRUE;
        case VK_TAB:
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))
                break;
            // A negative key state means Shift is held down, so the focus moves backwards. Tab is
            // used up even when there is no stop to go to.
            if (HWND next = GetNextDlgTabItem(dialog, msg->hwnd, GetKeyState(VK_SHIFT) < 0))
                SetFocus(next);
            return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!IsWindow(dialog) || !rect)
        return FALSE;
    // The base units are fixed, so each dialog gives the same answer: a right edge of 4 becomes 6,
    // a bottom edge of 8 becomes 13.
    rect->left = DialogUnitsToPixelsX(rect->left);
    rect->right = DialogUnitsToPixelsX(rect->right);
    rect->top = DialogUnitsToPixelsY(rect->top);
    rect->bottom = DialogUnitsToPixelsY(rect->bottom);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    return MAKELONG(6, 13);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    return SetWindowTextA(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    // Emptied first, so a missing item leaves an empty string instead of old contents.
    if (buffer && size > 0)
        buffer[0] = '\0';
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextA(item, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // Long enough for the longest value, -2147483648, with its sign and terminating zero.
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Turned to TRUE only at the very end, because a returned 0 may be a real value or a failure.
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    char text[64];
    GetWindowTextA(item, text, sizeof text);
    // Leading blanks and a sign, then digits to the end; anything else does not translate.
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (isSigned && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Tested after each digit, so a long run of digits stops before the 64-bit value can
        // overflow. The signed limit is one above the largest int so that -2147483648 gets
        // through; without the minus sign the same digits are refused further down.
        if (value > (isSigned ? 2147483648LL : 4294967295LL))
            return 0;
    }
    while (*p == ' ')
        ++p;
    if (*p)
        return 0;
    if (negative)
        value = -value;
    if (isSigned && value > 2147483647LL)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number comes back as its 32-bit pattern: -5 is 0xFFFFFFFB, which the caller casts
    // to int.
    return static_cast<UINT>(static_cast<int64_t>(value));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    // Ids in the range without a control are passed over. If the chosen id lies outside the range,
    // the whole group ends up unchecked.
    for (int id = first; id <= last; ++id)
        CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    ModalRequest request;
    request.kind = ModalKind::MessageBox;
    request.window = owner;
    request.text = text ? text : "";
    request.caption = caption ? caption : "Error";
    request.type = type;
    const std::string what = "message box \"" + request.text + "\"";
    const INT_PTR answer = AskModal(request, what.c_str());
    // 0 is how MessageBox reports failure, so -1 must not reach the caller as if it were a button.
    return answer == -1 ? 0 : static_cast<int>(answer);
}

BOOL MessageBeep(UINT) {
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (instance && !FindResourceA(instance, name, RT_GROUP_ICON))
        return nullptr;
    // Icons are not drawn yet: a handle names the resource, so the same icon gives the same handle.
    const ULONG_PTR id = IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 0x7FFF;
    return reinterpret_cast<HICON>(static_cast<ULONG_PTR>(0x1C00000000ull) | (id & 0xFFFF));
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // An integer name is a number in a pointer's place, so it can be passed on as a narrow name; a
    // real wide string cannot.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    return LoadIconA(instance, reinterpret_cast<LPCSTR>(name));
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    return LoadIconA(nullptr, name);
}
BOOL DestroyIcon(HICON) {
    // Icon handles are made-up numbers with nothing allocated behind them.
    return TRUE;
}

DWORD GetSysColor(int index) {
    // Colors are 0x00BBGGRR, so 0xD77800 is blue D7, green 78, red 00. An index not listed gets a
    // middle gray, never CLR_INVALID.
    switch (index) {
    case COLOR_WINDOW:
        return 0xFFFFFF;
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return 0x000000;
    case COLOR_BTNFACE:
        return 0xF0F0F0;
    case COLOR_HIGHLIGHT:
        return 0xD77800;
    case COLOR_HIGHLIGHTTEXT:
        return 0xFFFFFF;
    case COLOR_GRAYTEXT:
        return 0x6D6D6D;
    }
    return 0xC0C0C0;
}

int GetSystemMetrics(int index) {
    // The screen size must agree with the rectangle BuildDialog centers on. An index not listed
    // gives 0, as for an unknown metric on Windows.
    switch (index) {
    case SM_CXSCREEN:
        return 1920;
    case SM_CYSCREEN:
        return 1080;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    }
    return 0;
}
