/*
 * Turns a message box into a text prompt. DoModal hooks the next window creation, and the message
 * box supplies the window and the modal loop. OnInitDialog resizes that window, hides its button
 * and adds an edit field with two buttons. WindowProc copies the text out on IDOK before the base
 * handling closes the box; DoModal then returns result, which remains IDCANCEL unless IDOK
 * arrived.
 */
#include "utilities/CInputBox.h"

#include <fw/message_window.h>

namespace LumicUtilities {

BEGIN_MESSAGE_MAP(CInputBox, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_INITDIALOG, OnInitDialog)
END_MESSAGE_MAP()

CInputBox::CInputBox() {}

CInputBox::~CInputBox() {}

int CInputBox::DoModal(CWnd* owner, LPCSTR caption) {
    // Reset for each run, so an earlier OK cannot leak into a cancelled one.
    result = IDCANCEL;
    parent = owner;
    // The box's window is the message box's: the next window this thread makes.
    HookNextCreation();
    fw_MessageBoxWindowA(parent ? parent->m_hWnd : nullptr, "", caption, MB_OK);
    // Needed when no window was created and OnCreate never ran to remove the hook.
    UnhookCreation();
    return result;
}

// The hook goes as soon as the box's own window exists; otherwise the child controls created next
// could be caught by it.
int CInputBox::OnCreate(LPCREATESTRUCTA createStruct) {
    UnhookCreation();
    return CWnd::OnCreate(createStruct);
}

LRESULT CInputBox::OnInitDialog(WPARAM, LPARAM) {
    // The message box lays itself out first, so the size and controls set below are not
    // overwritten.
    const LRESULT handled = Default();
    MoveWindow(0, 0, 300, multiLine ? 220 : 100);
    if (HWND ownButton = ::FindWindowExA(m_hWnd, nullptr, "Button", nullptr))
        ::ShowWindow(ownButton, SW_HIDE);
    LayOutControls();
    if (edit.m_hWnd) {
        edit.SetWindowText(text ? static_cast<LPCSTR>(*text) : "");
        // Selects the whole text, so typing replaces it.
        edit.SendMessage(EM_SETSEL, 0, -1);
        edit.SendMessage(EM_SCROLLCARET);
    }
    CenterWindow(parent);
    return handled;
}

void CInputBox::LayOutControls() {
    CRect client;
    GetClientRect(&client);
    DWORD style = multiLine ? (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE |
                               ES_AUTOVSCROLL | ES_AUTOHSCROLL)
                            : (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    if (password)
        style |= ES_PASSWORD;
    const CRect field(client.left + 10, client.top + 10, client.right - 10, client.top + 30);
    // Without the field there are no buttons either; WindowProc then takes no text, as okButton
    // has no window.
    if (!edit.Create(style, field, this, IDC_FIELD))
        return;
    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    edit.SendMessage(EM_LIMITTEXT, 65535);

    SIZE extent{0, 0};
    HDC dc = ::GetDC(edit.m_hWnd);
    ::GetTextExtentPoint32A(dc, "1", 1, &extent);
    ::ReleaseDC(edit.m_hWnd, dc);
    // A text height of 16 gives a field of 20 pixels, or 120 with multiLine.
    int height = extent.cy + 4;
    if (multiLine)
        height *= 6;
    edit.MoveWindow(field.left, field.top, field.Width(), height);
    edit.SetFocus();

    // In a client area 284 wide mid is 142: OK spans 67 to 137 and Cancel 142 to 212.
    const int mid = (client.right - client.left) / 2;
    okButton.Create("OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                    CRect(mid - 75, client.bottom - 32, mid - 5, client.bottom - 7), this, IDOK);
    cancelButton.Create("Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                        CRect(mid, client.bottom - 32, mid + 70, client.bottom - 7), this, IDCANCEL);
    if (font) {
        okButton.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        cancelButton.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

LRESULT CInputBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Enter sends IDOK from the message box's own (hidden) button: it takes the text as "OK" does.
    if (message == WM_COMMAND && okButton.m_hWnd && LOWORD(wParam) == IDOK) {
        // The text must be read here, while the edit window still exists.
        if (text)
            edit.GetWindowText(*text);
        result = IDOK;
    }
    // The message box's own handling ends the box for the commands IDOK and IDCANCEL.
    return CWnd::WindowProc(message, wParam, lParam);
}

} // namespace LumicUtilities
