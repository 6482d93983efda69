/*
 * Creates Bridge devices and their settings pages, leaving the construction to the shared helpers.
 */
#include "plugin/devices/Bridge/CBridgeFactory.h"
#include "plugin/FirstUse.h"

#include "plugin/devices/Bridge/CBridge.h"
#include "plugin/devices/Bridge/CBridgePage.h"

// The number equals CBridgePage::IDD.
CBridgeFactory::CBridgeFactory() : CDeviceFactoryBase("Bridge", "Bridge connects two data streams", 147) {}

// The caller's slot is handed straight to MakeDevice, whose result is returned unchanged.
IPelkDevice** CBridgeFactory::CreateDevice(IPelkDevice** device) {
    return MakeDevice<CBridge>(device);
}

IPelkDeviceSettingsPage** CBridgeFactory::CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                             const char* settings) {
    return CSettingsPageBase::Make<CBridgePage>(page, parent, settings);
}

CBridgeFactory& GetCBridgeFactory() {
    return FirstUse<CBridgeFactory>();
}
