#pragma once

#include "plugin/devices/CPendingDevice.h"

class CTcpClient : public CPendingDevice {
public:
    CTcpClient() : CPendingDevice("TcpClient", 4) {}
};
