#pragma once

#include "plugin/devices/CPendingDevice.h"

class CBridge : public CPendingDevice {
public:
    CBridge() : CPendingDevice("Bridge", 2, true) {}
};
