#pragma once

#include "host/DeviceCall.h"
#include "host/HostConfig.h"
#include "host/HostLog.h"
#include "host/HostServices.h"
#include "host/PluginLoader.h"
#include "host/StopSignals.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

namespace host {

// How long a device's Start or Stop may take once the host is stopping: the scripts' own bound of
// 10 s on each call, and a margin for what the device does around it.
constexpr std::chrono::milliseconds kDefaultCallBound{15000};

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
    // device does not start, with those started before it stopped again. A stop signal is acted on
    // during start-up too: no further device starts. Once the host is stopping, a device whose Start
    // or Stop has not returned within the call bound is named and left, and Run answers 1; the
    // process must then end at once (LeftADevice), since that device's thread still runs.
    int Run(const std::string& configText, StopSignals& stop, const std::function<void()>& waitForStop);
    bool LeftADevice() const { return m_leftADevice; }
    // How long a device's Start or Stop may take once the host is stopping.
    void SetCallBound(std::chrono::milliseconds bound) { m_callBound = bound; }

private:
    enum class StartResult { AllStarted, Refused, Interrupted };

    bool LoadPlugin();
    bool Configure(const std::string& configText);
    // Starts the devices, Spies last, until one does not start (named, with why) or a stop comes.
    StartResult StartDevices(StopSignals& stop);
    // Waits for the call: for as long as it takes while the host is not stopping (a stop signal
    // makes it stopping), within the call bound once it is. False when the device was left.
    bool Await(DeviceCall& call, size_t index, const char* operation, StopSignals* stop);
    // A stop was asked for: from now on no device starts, and each call is bounded.
    void BeginStopping();
    void StopAndRelease();

    HostLog& m_log;
    std::ostream& m_out;
    std::ostream& m_err;
    HostServices m_services;
    PluginLoader m_loader;
    bool m_loaded = false;
    std::vector<CRefPtr<IPelkDevice>> m_devices;
    std::vector<size_t> m_started;
    std::chrono::milliseconds m_callBound = kDefaultCallBound;
    bool m_stopping = false;
    bool m_leftADevice = false;
};

} // namespace host
