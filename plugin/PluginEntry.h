#pragma once

#include "common/IPelkDeviceFactory.h"
#include "common/IPluginHost.h"

// Stores the host, then answers the static factory of a device type (0 to 6), or null.
extern "C" IPelkDeviceFactory* GetPluginFactory(IPluginHost* host, int index);
