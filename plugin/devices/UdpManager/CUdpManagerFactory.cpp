#include "plugin/devices/UdpManager/CUdpManagerFactory.h"

#include "plugin/devices/UdpManager/CUdpManager.h"

CUdpManagerFactory::CUdpManagerFactory()
    : CDeviceFactoryBase("UDP Manager",
                         "UDP manager device can send/receive COM port data using UDP protocol. It can be configured to exchange data with many clients.",
                         133) {}

IPelkDevice** CUdpManagerFactory::CreateDevice(IPelkDevice** device) { return MakeDevice<CUdpManager>(device); }

CUdpManagerFactory& GetCUdpManagerFactory() {
    static CUdpManagerFactory factory;
    return factory;
}
