// The button control: push buttons, check boxes, radio buttons and group boxes.
#include "ui/window.h"

namespace fw::ui {

namespace {

// Keeps the check state of a button and turns clicks, the space key and BM_CLICK into state
// changes and BN_CLICKED notices. ButtonProc refreshes the cached type from the window style on
// each message, because Describe gets no window to read it from. Those three inputs meet in Click,
// which applies the rule for the button type and then tells the parent. Checking an automatic
// radio button, by click or by BM_SETCHECK, also clears the others in its group.
struct ButtonData : ControlData {
    UINT check = BST_UNCHECKED;
    DWORD type = 0;
    void Describe(std::string& line) const override {
        switch (type) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            line += check == BST_CHECKED ? " [x]" : check == BST_INDETERMINATE ? " [-]" : " [ ]";
            break;
        default:
            break;
        }
    }
};

DWORD TypeOf(const Window& w) {
    return w.style & BS_TYPEMASK;
}

// The low style bits mean different things for each window class, so the class name must match
// before they are read as a button type.
bool IsRadio(const Window& w) {
    return w.className == "Button" && (TypeOf(w) == BS_RADIOBUTTON || TypeOf(w) == BS_AUTORADIOBUTTON);
}

// Unchecks the other automatic radio buttons of the group: siblings between WS_GROUP marks.
void UncheckGroup(Window& button) {
    auto parent = Find(button.parent);
    if (!parent)
        return;
    const auto& list = parent->children;
    size_t at = 0;
    while (at < list.size() && list[at] != button.handle)
        ++at;
    size_t first = at;
    // Walks back to the sibling that carries WS_GROUP, or to the first child when none does.
    while (first > 0) {
        auto w = Find(list[first]);
        if (w && (w->style & WS_GROUP))
            break;
        --first;
    }
    for (size_t i = first; i < list.size(); ++i) {
        auto w = Find(list[i]);
        if (!w)
            continue;
        // The first member carries WS_GROUP itself, so only a later mark ends the group. With
        // children A (group), B, C, D (group) and C checked, A and B are cleared and D stops the
        // loop.
        if (i > first && (w->style & WS_GROUP))
            break;
        if (w->handle != button.handle && IsRadio(*w) && TypeOf(*w) == BS_AUTORADIOBUTTON)
            DataOf<ButtonData>(*w).check = BST_UNCHECKED;
    }
}

void Click(Window& w) {
    if (w.style & WS_DISABLED)
        return;
    ButtonData& d = DataOf<ButtonData>(w);
    switch (TypeOf(w)) {
    case BS_AUTOCHECKBOX:
        d.check = d.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked 0, checked 1, indeterminate 2, then back to 0.
        d.check = (d.check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        UncheckGroup(w);
        d.check = BST_CHECKED;
        break;
    case BS_GROUPBOX:
        return;
    // Push buttons and the non-automatic types keep their check state; the parent learns of the
    // click and may send BM_SETCHECK.
    default:
        break;
    }
    InvalidateRect(w.handle, nullptr, TRUE);
    // Comes after the state change, so a handler that asks for BM_GETCHECK gets the new value.
    NotifyParent(w, BN_CLICKED);
}

} // namespace

LRESULT CALLBACK ButtonProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    ButtonData& d = DataOf<ButtonData>(*w);
    d.type = TypeOf(*w);
    switch (message) {
    case WM_GETDLGCODE:
        switch (d.type) {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        }
        return DLGC_BUTTON;
    case BM_GETCHECK:
        return d.check;
    case BM_SETCHECK:
        // Setting the state from code sends no BN_CLICKED, unlike Click.
        d.check = static_cast<UINT>(wParam);
        if (d.check == BST_CHECKED && d.type == BS_AUTORADIOBUTTON)
            UncheckGroup(*w);
        InvalidateRect(handle, nullptr, TRUE);
        return 0;
    case BM_GETSTATE:
        return d.check;
    case BM_SETSTYLE:
        // Swaps the low 16 bits, which hold the button styles, and keeps the general window styles
        // above them.
        w->style = (w->style & ~0xFFFFu) | LOWORD(wParam);
        return 0;
    case BM_CLICK:
    case WM_LBUTTONUP:
        Click(*w);
        return 0;
    case WM_CHAR:
        if (wParam == VK_SPACE)
            Click(*w);
        return 0;
    }
    return ControlDefault(handle, message, wParam, lParam);
}

} // namespace fw::ui
