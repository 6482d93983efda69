#pragma once

#include "plugin/CDeviceFactoryBase.h"

class CTcpServerFactory : public CDeviceFactoryBase {
public:
    CTcpServerFactory();
    IPelkDevice** CreateDevice(IPelkDevice** device) override;
};

// The type's one factory, built on first use and kept until unload.
CTcpServerFactory& GetCTcpServerFactory();
