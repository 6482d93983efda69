#pragma once

#include "plugin/devices/CPendingDevice.h"

class CRedirector : public CPendingDevice {
public:
    CRedirector() : CPendingDevice("Serial Redirector", 4) {}
};
