#pragma once

#include "plugin/CDeviceFactoryBase.h"

class CSimpleUdpManagerFactory : public CDeviceFactoryBase {
public:
    CSimpleUdpManagerFactory();
    IPelkDevice** CreateDevice(IPelkDevice** device) override;
    bool GetTypeFlag() override { return false; }
    // The UDP Manager's page without the remote hosts, which this device does not use.
    IPelkDeviceSettingsPage** CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                 const char* settings) override;
};

// The type's one factory, built on first use and kept until unload.
CSimpleUdpManagerFactory& GetCSimpleUdpManagerFactory();
