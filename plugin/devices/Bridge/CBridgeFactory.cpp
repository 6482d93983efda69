#include "plugin/devices/Bridge/CBridgeFactory.h"

#include "plugin/devices/Bridge/CBridge.h"

CBridgeFactory::CBridgeFactory()
    : CDeviceFactoryBase("Bridge",
                         "Bridge connects two data streams",
                         147) {}

IPelkDevice** CBridgeFactory::CreateDevice(IPelkDevice** device) { return MakeDevice<CBridge>(device); }

CBridgeFactory& GetCBridgeFactory() {
    static CBridgeFactory factory;
    return factory;
}
