#include "plugin/devices/SimpleUdpManager/CSimpleUdpManagerFactory.h"

#include "plugin/devices/SimpleUdpManager/CSimpleUdpManager.h"

CSimpleUdpManagerFactory::CSimpleUdpManagerFactory()
    : CDeviceFactoryBase("Simple UDP Manager",
                         "Simple UDP manager device waits data from the client and sends it to serial port. Then it waits for response and sends it back to the client.",
                         133) {}

IPelkDevice** CSimpleUdpManagerFactory::CreateDevice(IPelkDevice** device) { return MakeDevice<CSimpleUdpManager>(device); }

CSimpleUdpManagerFactory& GetCSimpleUdpManagerFactory() {
    static CSimpleUdpManagerFactory factory;
    return factory;
}
