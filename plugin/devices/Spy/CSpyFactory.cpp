#include "plugin/devices/Spy/CSpyFactory.h"

#include "plugin/devices/Spy/CSpy.h"

CSpyFactory::CSpyFactory()
    : CDeviceFactoryBase("Spy",
                         "Spy allows to spy on PELK device (which supports spying).",
                         149) {}

IPelkDevice** CSpyFactory::CreateDevice(IPelkDevice** device) { return MakeDevice<CSpy>(device); }

CSpyFactory& GetCSpyFactory() {
    static CSpyFactory factory;
    return factory;
}
