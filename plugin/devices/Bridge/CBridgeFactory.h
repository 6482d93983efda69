#pragma once

#include "plugin/CDeviceFactoryBase.h"

class CBridgeFactory : public CDeviceFactoryBase {
public:
    CBridgeFactory();
    IPelkDevice** CreateDevice(IPelkDevice** device) override;
    IPelkDeviceSettingsPage** CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                 const char* settings) override;
};

// The type's one factory, built on first use and kept until unload.
CBridgeFactory& GetCBridgeFactory();
