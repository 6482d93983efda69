#pragma once

#include "plugin/IPelkDeviceFactory.h"
#include "plugin/IPluginHost.h"

// Stores the host, then answers the static factory of a device type (0 to 6), or null.
extern "C" IPelkDeviceFactory* GetPluginFactory(IPluginHost* host, int index);
