/*
 * Connects the "TcpServer" device type to the plugin's factory interface: one method makes the
 * device, another its settings page, and a single shared factory serves all callers.
 */
#include "plugin/devices/TcpServer/CTcpServerFactory.h"
#include "plugin/FirstUse.h"

#include "plugin/devices/TcpServer/CTcpServer.h"
#include "plugin/devices/TcpServer/CTcpServerPage.h"

CTcpServerFactory::CTcpServerFactory()
    : CDeviceFactoryBase("TcpServer",
                         "TCPServer opens TCP port to expose data from existing serial port to network "
                         "clients. Number of clients is not limited.",
                         130) {}

IPelkDevice** CTcpServerFactory::CreateDevice(IPelkDevice** device) {
    return MakeDevice<CTcpServer>(device);
}

IPelkDeviceSettingsPage** CTcpServerFactory::CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                                const char* settings) {
    // The settings text passes through to the page, which has a device parse it when the dialog
    // opens.
    return CSettingsPageBase::Make<CTcpServerPage>(page, parent, settings);
}

CTcpServerFactory& GetCTcpServerFactory() {
    return FirstUse<CTcpServerFactory>();
}
