#pragma once

#include "plugin/devices/CPendingDevice.h"

class CUdpManager : public CPendingDevice {
public:
    CUdpManager() : CPendingDevice("UDP Manager", 4) {}
};
