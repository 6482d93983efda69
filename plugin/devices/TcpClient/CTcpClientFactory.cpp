/*
 * Supplies TcpClient devices and their settings pages to the host through one factory object that
 * GetCTcpClientFactory builds on first use. Each request makes a new CTcpClient or CTcpClientPage;
 * the page reads its text with a CTcpClient of its own, so both follow one parser.
 */
#include "plugin/devices/TcpClient/CTcpClientFactory.h"
#include "plugin/FirstUse.h"

#include "plugin/devices/TcpClient/CTcpClient.h"
#include "plugin/devices/TcpClient/CTcpClientPage.h"

CTcpClientFactory::CTcpClientFactory()
    : CDeviceFactoryBase(
          "TcpClient",
          "TcpClient establishes TCP connection to remote computer and transfers data from existing serial "
          "port to remote PC and back.If connection is lost, it will reconnect automatically.",
          131) {}

IPelkDevice** CTcpClientFactory::CreateDevice(IPelkDevice** device) {
    return MakeDevice<CTcpClient>(device);
}

IPelkDeviceSettingsPage** CTcpClientFactory::CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                                const char* settings) {
    return CSettingsPageBase::Make<CTcpClientPage>(page, parent, settings);
}

CTcpClientFactory& GetCTcpClientFactory() {
    return FirstUse<CTcpClientFactory>();
}
