#pragma once

#include "plugin/CDeviceFactoryBase.h"

class CBridgeFactory : public CDeviceFactoryBase {
public:
    CBridgeFactory();
    IPelkDevice** CreateDevice(IPelkDevice** device) override;
};

// The type's one factory, built on first use and kept until unload.
CBridgeFactory& GetCBridgeFactory();
