#include "plugin/CMfcDllApp.h"

BEGIN_MESSAGE_MAP(CMfcDllApp, CWinApp)
END_MESSAGE_MAP()

// The module's one application object.
CMfcDllApp theApp;

namespace {
// The class library's DLL entry: initialise the module, then its default InitInstance.
struct DllEntry {
    DllEntry() { theApp.InitInstance(); }
    ~DllEntry() { theApp.ExitInstance(); }
} dllEntry;
} // namespace
