#include "plugin/devices/TcpServer/CTcpServerFactory.h"

#include "plugin/devices/TcpServer/CTcpServer.h"

CTcpServerFactory::CTcpServerFactory()
    : CDeviceFactoryBase("TcpServer",
                         "TCPServer opens TCP port to expose data from existing serial port to network clients. Number of clients is not limited.",
                         130) {}

IPelkDevice** CTcpServerFactory::CreateDevice(IPelkDevice** device) { return MakeDevice<CTcpServer>(device); }

CTcpServerFactory& GetCTcpServerFactory() {
    static CTcpServerFactory factory;
    return factory;
}
