#pragma once

#include "plugin/devices/CPendingDevice.h"

class CSimpleUdpManager : public CPendingDevice {
public:
    CSimpleUdpManager() : CPendingDevice("Simple UDP Manager", 4) {}
};
