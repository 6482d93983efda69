// The plug-in's one export.
#include "plugin/PluginEntry.h"
#include "plugin/PluginHost.h"
#include "plugin/devices/Bridge/CBridgeFactory.h"
#include "plugin/devices/Redirector/CRedirectorFactory.h"
#include "plugin/devices/SimpleUdpManager/CSimpleUdpManagerFactory.h"
#include "plugin/devices/Spy/CSpyFactory.h"
#include "plugin/devices/TcpClient/CTcpClientFactory.h"
#include "plugin/devices/TcpServer/CTcpServerFactory.h"
#include "plugin/devices/UdpManager/CUdpManagerFactory.h"

// Picks the factory by position, so the case numbers are part of the contract with the host and
// must not be reordered. The caller gets the address of an object it does not own.
extern "C" __attribute__((visibility("default"))) IPelkDeviceFactory* GetPluginFactory(IPluginHost* host,
                                                                                       int index) {
    // Stored before the index is looked at, so even a call that ends in null replaces the host.
    SetPluginHost(host);
    // A negative index turns into a large unsigned value, -1 into 4294967295, and falls to the
    // default.
    switch (static_cast<unsigned>(index)) {
    case 0:
        return &GetCTcpServerFactory();
    case 1:
        return &GetCTcpClientFactory();
    case 2:
        return &GetCRedirectorFactory();
    case 3:
        return &GetCUdpManagerFactory();
    case 4:
        return &GetCSimpleUdpManagerFactory();
    case 5:
        return &GetCBridgeFactory();
    case 6:
        return &GetCSpyFactory();
    default:
        return nullptr;
    }
}
