#include "plugin/CMfcDllApp.h"
#include "plugin/FirstUse.h"

BEGIN_MESSAGE_MAP(CMfcDllApp, CWinApp)
END_MESSAGE_MAP()

// The module's one application object.
CMfcDllApp theApp;

namespace {
// The class library's DLL entry. Built after the application object, it goes before it: the library's
// detach, then what was made on first use, newest first; the application object goes last.
struct DllEntry {
    DllEntry() { theApp.InitInstance(); }
    ~DllEntry() {
        fw_DetachModule(theApp, *AfxGetStaticModuleState());
        DestroyFirstUseObjects();
    }
} dllEntry;
} // namespace
