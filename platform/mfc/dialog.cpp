// CDialog: modeless and modal dialogs from the current module's templates, and data exchange.
#include <afxwin.h>

#include <cstdio>

namespace {
// The library handles dialog messages in its window procedure; the dialog procedure asks for the defaults.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) {
    // FALSE tells the dialog manager that the message was not handled here.
    return FALSE;
}
} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, HandleOK)
ON_COMMAND(IDCANCEL, HandleCancel)
END_MESSAGE_MAP()

CDialog::CDialog() {}
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
// Destroys the window only if this object is still the one permanently mapped to it. By now the
// derived part is gone, so overrides in derived classes are no longer reached.
CDialog::~CDialog() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

// The hook has to be set before the window is made, because WM_INITDIALOG is sent during creation
// and must already find this object. It is removed again whether or not creation succeeds.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    HookNextCreation();
    HWND window = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCE(templateId),
                                     parent ? parent->m_hWnd : nullptr, AfxDlgProc, 0);
    UnhookCreation();
    return window ? TRUE : FALSE;
}

// Returns only after the dialog ends, with the value given to EndDialog, such as IDOK from OnOK.
// Without a parent the active window becomes the owner.
INT_PTR CDialog::DoModal() {
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : GetActiveWindow();
    HookNextCreation();
    const INT_PTR result =
        DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nIDTemplate), owner, AfxDlgProc, 0);
    UnhookCreation();
    return result;
}

void CDialog::EndDialog(int result) {
    ::EndDialog(m_hWnd, result);
}

// Passes on OnInitDialog's answer: TRUE lets the dialog manager set the first focus, FALSE means
// the override has set it itself.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

// Copies the members into the controls, so an override should give them their starting values
// before calling this.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// When the exchange fails the dialog stays open, so the user can correct the entry.
void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::SetDefID(UINT id) {
    SendMessage(DM_SETDEFID, id);
}
DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}
void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control)
        ::SetFocus(control->m_hWnd);
}
// FALSE asks for the next tab stop after the focused control; PrevDlgCtrl passes TRUE for the one
// before it.
void CDialog::NextDlgCtrl() const {
    ::SetFocus(GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE));
}
void CDialog::PrevDlgCtrl() const {
    ::SetFocus(GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE));
}
void CDialog::MapDialogRect(LPRECT rect) const {
    ::MapDialogRect(m_hWnd, rect);
}

// Attaches the control on the first exchange only; later ones, in either direction, find m_hWnd
// set and do nothing.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (!control.m_hWnd)
        control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

// In all these exchange functions m_bSaveAndValidate gives the direction: true reads the control
// into the variable, false shows the variable in the control.
void DDX_Text(CDataExchange* dx, int id, CString& value) {
    if (dx->m_bSaveAndValidate)
        dx->m_pDlgWnd->GetDlgItemText(id, value);
    else
        dx->m_pDlgWnd->SetDlgItemText(id, value);
}

// Signed exchange: TRUE allows a minus sign both ways.
void DDX_Text(CDataExchange* dx, int id, int& value) {
    if (!dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->SetDlgItemInt(id, static_cast<UINT>(value), TRUE);
        return;
    }
    // Set by GetDlgItemInt, because a returned 0 alone could be either a typed 0 or unreadable
    // text. On failure the variable keeps its old value.
    BOOL ok = FALSE;
    const int read = static_cast<int>(dx->m_pDlgWnd->GetDlgItemInt(id, &ok, TRUE));
    if (ok)
        value = read;
    else
        dx->Fail();
}

// The unsigned counterpart, passing FALSE so that large values are not shown as negative.
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    if (!dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->SetDlgItemInt(id, value, FALSE);
        return;
    }
    BOOL ok = FALSE;
    const UINT read = dx->m_pDlgWnd->GetDlgItemInt(id, &ok, FALSE);
    if (ok)
        value = read;
    else
        dx->Fail();
}

// An int and not a flag, since a three-state box can also report 2, indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value) {
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(dx->m_pDlgWnd->IsDlgButtonChecked(id));
    else
        dx->m_pDlgWnd->CheckDlgButton(id, static_cast<UINT>(value));
}

// An index of -1 stands for no selection: CB_GETCURSEL returns it, and CB_SETCURSEL given it
// clears the choice.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(dx->m_pDlgWnd->SendDlgItemMessage(id, CB_GETCURSEL));
    else
        dx->m_pDlgWnd->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(index));
}

// The caption is the application's name if there is one, else the current module's name. The third
// argument is ignored.
int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    const CWinApp* app = AfxGetApp();
    const char* caption = app && app->m_pszAppName ? app->m_pszAppName : AfxGetModuleState()->moduleName;
    return ::MessageBoxA(GetActiveWindow(), text, caption, type);
}
