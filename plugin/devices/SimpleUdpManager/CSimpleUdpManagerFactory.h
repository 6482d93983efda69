#pragma once

#include "plugin/CDeviceFactoryBase.h"

class CSimpleUdpManagerFactory : public CDeviceFactoryBase {
public:
    CSimpleUdpManagerFactory();
    IPelkDevice** CreateDevice(IPelkDevice** device) override;
    bool GetTypeFlag() override { return false; }
};

// The type's one factory, built on first use and kept until unload.
CSimpleUdpManagerFactory& GetCSimpleUdpManagerFactory();
