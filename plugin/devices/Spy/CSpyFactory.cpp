/*
 * Supplies Spy devices and their settings pages to the host through one factory object built on
 * first use, which hands out a new CSpy or CSpyPage per request.
 */
#include "plugin/devices/Spy/CSpyFactory.h"
#include "plugin/FirstUse.h"

#include "plugin/devices/Spy/CSpy.h"
#include "plugin/devices/Spy/CSpyPage.h"

// 149 is also the value of CSpyPage::IDD.
CSpyFactory::CSpyFactory()
    : CDeviceFactoryBase("Spy", "Spy allows to spy on PELK device (which supports spying).", 149) {}

IPelkDevice** CSpyFactory::CreateDevice(IPelkDevice** device) {
    return MakeDevice<CSpy>(device);
}

IPelkDeviceSettingsPage** CSpyFactory::CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                          const char* settings) {
    return CSettingsPageBase::Make<CSpyPage>(page, parent, settings);
}

CSpyFactory& GetCSpyFactory() {
    return FirstUse<CSpyFactory>();
}
