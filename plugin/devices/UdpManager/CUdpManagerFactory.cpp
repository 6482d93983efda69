/*
 * Describes the UDP Manager by name and text and makes its devices and settings pages on request.
 * Both kinds of object are made through shared helpers that take the concrete class, and
 * GetCUdpManagerFactory gives access to the factory through FirstUse.
 */
#include "plugin/devices/UdpManager/CUdpManagerFactory.h"
#include "plugin/FirstUse.h"

#include "plugin/devices/UdpManager/CUdpManager.h"
#include "plugin/devices/UdpManager/CUdpManagerPage.h"

CUdpManagerFactory::CUdpManagerFactory()
    : CDeviceFactoryBase("UDP Manager",
                         "UDP manager device can send/receive COM port data using UDP protocol. It can be "
                         "configured to exchange data with many clients.",
                         133) {}

IPelkDevice** CUdpManagerFactory::CreateDevice(IPelkDevice** device) {
    return MakeDevice<CUdpManager>(device);
}

IPelkDeviceSettingsPage** CUdpManagerFactory::CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                                 const char* settings) {
    return CSettingsPageBase::Make<CUdpManagerPage>(page, parent, settings);
}

CUdpManagerFactory& GetCUdpManagerFactory() {
    return FirstUse<CUdpManagerFactory>();
}
