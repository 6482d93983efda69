#pragma once

#include "plugin/devices/CPendingDevice.h"

class CSpy : public CPendingDevice {
public:
    CSpy() : CPendingDevice("Spy", 2) {}
};
