// The plug-in module's state: its resources, embedded at build time.
#include <afxwin.h>
#include <fw/resources.h>

extern const FW_RESOURCE_ENTRY kPluginResources[];
extern const size_t kPluginResourcesCount;

AFX_MODULE_STATE* AfxGetStaticModuleState() {
    static AFX_MODULE_STATE state = [] {
        AFX_MODULE_STATE s;
        s.moduleName = "Ferrowind.plg";
        s.resourceHandle = fw_RegisterModule(s.moduleName, kPluginResources, kPluginResourcesCount);
        return s;
    }();
    return &state;
}
