#pragma once

#include "plugin/devices/CPendingDevice.h"

class CTcpServer : public CPendingDevice {
public:
    CTcpServer() : CPendingDevice("TcpServer", 3) {}
};
