#pragma once

#include "common/IPelkDeviceFactory.h"
#include "common/IPluginHost.h"

#include <string>
#include <vector>

namespace host {

// Loads Ferrowind.plg (beside the host, or FERROWIND_PLUGIN) and asks it for its factories.
class PluginLoader {
public:
    PluginLoader() = default;
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    bool Load(IPluginHost* host, std::string* error);
    // The factories in index order (0 to 6).
    const std::vector<IPelkDeviceFactory*>& Factories() const { return m_factories; }
    IPelkDeviceFactory* FindType(const std::string& typeName) const;

private:
    void* m_module = nullptr;
    std::vector<IPelkDeviceFactory*> m_factories;
};

} // namespace host
