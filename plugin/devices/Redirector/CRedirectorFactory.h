#pragma once

#include "plugin/CDeviceFactoryBase.h"

class CRedirectorFactory : public CDeviceFactoryBase {
public:
    CRedirectorFactory();
    IPelkDevice** CreateDevice(IPelkDevice** device) override;
};

// The type's one factory, built on first use and kept until unload.
CRedirectorFactory& GetCRedirectorFactory();
