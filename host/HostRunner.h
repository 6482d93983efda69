#pragma once

#include "host/HostConfig.h"
#include "host/HostLog.h"
#include "host/HostServices.h"
#include "host/PluginLoader.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace host {

// What the host's commands do, with the plug-in loaded once.
class HostRunner {
public:
    HostRunner(HostLog& log, std::ostream& out, std::ostream& err);
    ~HostRunner();

    // `list`: the device types in index order with their descriptions.
    int List();
    // `check`: configure every device and print its display name; 1 on the first refused line.
    int Check(const std::string& configText);
    // `run`: as check, then start the devices (Spies last), wait, stop them in reverse order; 1 when a
    // device does not start, with those started before it stopped again.
    int Run(const std::string& configText, const std::function<void()>& waitForStop);

private:
    bool LoadPlugin();
    bool Configure(const std::string& configText);
    // Starts the devices, Spies last; false, naming the device that did not start and why, at the
    // first that does not.
    bool StartDevices();
    void StopAndRelease();

    HostLog& m_log;
    std::ostream& m_out;
    std::ostream& m_err;
    HostServices m_services;
    PluginLoader m_loader;
    bool m_loaded = false;
    std::vector<CRefPtr<IPelkDevice>> m_devices;
    std::vector<size_t> m_started;
};

} // namespace host
