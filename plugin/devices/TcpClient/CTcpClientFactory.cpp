#include "plugin/devices/TcpClient/CTcpClientFactory.h"

#include "plugin/devices/TcpClient/CTcpClient.h"

CTcpClientFactory::CTcpClientFactory()
    : CDeviceFactoryBase("TcpClient",
                         "TcpClient establishes TCP connection to remote computer and transfers data from existing serial port to remote PC and back.If connection is lost, it will reconnect automatically.",
                         131) {}

IPelkDevice** CTcpClientFactory::CreateDevice(IPelkDevice** device) { return MakeDevice<CTcpClient>(device); }

CTcpClientFactory& GetCTcpClientFactory() {
    static CTcpClientFactory factory;
    return factory;
}
