/*
 * Loads the plug-in module and collects the factories it offers. Load finds the path, opens the
 * module and asks its entry point for one factory after another; FindType then searches that list
 * by exact type name. The factory pointers are of use only while the loader lives, since its
 * destructor unloads the module.
 */
#include "host/PluginLoader.h"

#include <cstdlib>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace host {

namespace {

std::string PluginPath() {
    if (const char* path = std::getenv("FERROWIND_PLUGIN"))
        return path;
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return "Ferrowind.plg";
    std::string dir(self, static_cast<size_t>(n));
    // "/opt/fw/host" gives "/opt/fw/Ferrowind.plg". Without a slash, npos + 1 wraps to 0 and the
    // bare file name is left.
    return dir.substr(0, dir.rfind('/') + 1) + "Ferrowind.plg";
}

} // namespace

PluginLoader::~PluginLoader() {
    if (m_module)
        dlclose(m_module);
}

bool PluginLoader::Load(IPluginHost* host, std::string* error) {
    const std::string path = PluginPath();
    // RTLD_NOW makes unresolved symbols fail here, with a message, instead of at a later call.
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        *error = std::string("cannot load the plug-in: ") + dlerror();
        return false;
    }
    using Entry = IPelkDeviceFactory* (*)(IPluginHost*, int);
    auto entry = reinterpret_cast<Entry>(dlsym(m_module, "GetPluginFactory"));
    if (!entry) {
        *error = path + " has no GetPluginFactory";
        return false;
    }
    // The plug-in ends the list by answering null; the count is not fixed here.
    for (int index = 0;; ++index) {
        IPelkDeviceFactory* factory = entry(host, index);
        if (!factory)
            break;
        m_factories.push_back(factory);
    }
    return true;
}

IPelkDeviceFactory* PluginLoader::FindType(const std::string& typeName) const {
    for (IPelkDeviceFactory* factory : m_factories)
        if (typeName == factory->GetTypeName())
            return factory;
    return nullptr;
}

} // namespace host
