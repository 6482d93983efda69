// Application object and module state.
#include <afxwin.h>
#include <fw/resources.h>

namespace {
AFX_MODULE_STATE gProcessState;
// Null means that no module state has been chosen on this thread, and AfxGetModuleState then
// answers with gProcessState.
thread_local AFX_MODULE_STATE* tCurrentState = nullptr;
CWinApp* gApp = nullptr;
} // namespace

// Saves the state it replaces, so scopes can nest; they must end in reverse order, on the thread
// that opened them.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : previous_(tCurrentState) {
    tCurrentState = state;
}
AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
    tCurrentState = previous_;
}

AFX_MODULE_STATE* AfxGetModuleState() {
    return tCurrentState ? tCurrentState : &gProcessState;
}
HMODULE AfxGetResourceHandle() {
    return AfxGetModuleState()->resourceHandle;
}
HMODULE AfxGetInstanceHandle() {
    return AfxGetModuleState()->resourceHandle;
}

CCmdTarget::~CCmdTarget() {}
BOOL CWinThread::InitInstance() {
    return FALSE;
}
int CWinThread::ExitInstance() {
    return 0;
}

// The first application object built becomes the one AfxGetApp returns; later ones leave it in
// place.
CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName) {
    if (!gApp)
        gApp = this;
}
CWinApp::~CWinApp() {
    if (gApp == this)
        gApp = nullptr;
}
BOOL CWinApp::InitInstance() {
    return TRUE;
}
int CWinApp::ExitInstance() {
    return 0;
}

// ExitInstance runs while the module is still registered, so it can still use its resources.
// Clearing the handle keeps a second call from unregistering twice.
void fw_DetachModule(CWinApp& app, AFX_MODULE_STATE& state) {
    app.ExitInstance();
    if (state.resourceHandle)
        fw_UnregisterModule(state.resourceHandle);
    state.resourceHandle = nullptr;
}

CWinApp* AfxGetApp() {
    return gApp;
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}
