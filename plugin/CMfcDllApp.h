#pragma once

#include <afxwin.h>

// The plug-in module's application object; start-up and shut-down are the class library's own.
class CMfcDllApp : public CWinApp {
public:
    CMfcDllApp() {}
    DECLARE_MESSAGE_MAP()
};
