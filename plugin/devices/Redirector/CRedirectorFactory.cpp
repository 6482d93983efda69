/*
 * Supplies redirector devices and the pages that edit their settings. The two share no object: a
 * page is built from a settings text and returns one, and a device takes its ports and mirroring
 * choice from text in that same format.
 */
#include "plugin/devices/Redirector/CRedirectorFactory.h"
#include "plugin/FirstUse.h"

#include "plugin/devices/Redirector/CRedirector.h"
#include "plugin/devices/Redirector/CRedirectorPage.h"

CRedirectorFactory::CRedirectorFactory()
    : CDeviceFactoryBase("Serial Redirector", "Serial Redirector redirects data between 2 COM ports.", 132) {}

IPelkDevice** CRedirectorFactory::CreateDevice(IPelkDevice** device) {
    return MakeDevice<CRedirector>(device);
}

IPelkDeviceSettingsPage** CRedirectorFactory::CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                                 const char* settings) {
    return CSettingsPageBase::Make<CRedirectorPage>(page, parent, settings);
}

CRedirectorFactory& GetCRedirectorFactory() {
    return FirstUse<CRedirectorFactory>();
}
