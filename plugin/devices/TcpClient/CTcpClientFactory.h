#pragma once

#include "plugin/CDeviceFactoryBase.h"

class CTcpClientFactory : public CDeviceFactoryBase {
public:
    CTcpClientFactory();
    IPelkDevice** CreateDevice(IPelkDevice** device) override;
};

// The type's one factory, built on first use and kept until unload.
CTcpClientFactory& GetCTcpClientFactory();
