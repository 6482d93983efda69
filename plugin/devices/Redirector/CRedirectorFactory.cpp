#include "plugin/devices/Redirector/CRedirectorFactory.h"

#include "plugin/devices/Redirector/CRedirector.h"

CRedirectorFactory::CRedirectorFactory()
    : CDeviceFactoryBase("Serial Redirector",
                         "Serial Redirector redirects data between 2 COM ports.",
                         132) {}

IPelkDevice** CRedirectorFactory::CreateDevice(IPelkDevice** device) { return MakeDevice<CRedirector>(device); }

CRedirectorFactory& GetCRedirectorFactory() {
    static CRedirectorFactory factory;
    return factory;
}
