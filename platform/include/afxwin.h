// The class library's core, as system code includes it.
#pragma once

#include <windows.h>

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
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

FW_API AFX_MODULE_STATE* AfxGetModuleState();
FW_API HMODULE AfxGetResourceHandle();
FW_API HMODULE AfxGetInstanceHandle();

class FW_API CCmdTarget {
public:
    virtual ~CCmdTarget();
};

class FW_API CWinThread : public CCmdTarget {
public:
    virtual BOOL InitInstance();
    virtual int ExitInstance();
};

// The application object. A module's one CWinApp registers itself when constructed.
class FW_API CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    LPCSTR m_pszAppName;
};

FW_API CWinApp* AfxGetApp();

#define DECLARE_MESSAGE_MAP()
#define BEGIN_MESSAGE_MAP(theClass, baseClass)
#define END_MESSAGE_MAP()
