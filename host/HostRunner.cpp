#include "host/HostRunner.h"

#include "host/EchoedText.h"
#include "host/PortPathCheck.h"
#include "host/SettingsRules.h"

#include <fw/last_error.h>
#include <windows.h>

#include <map>
#include <ostream>

namespace host {

HostRunner::HostRunner(HostLog& log, std::ostream& out, std::ostream& err)
    : m_log(log), m_out(out), m_err(err), m_services(log) {}

HostRunner::~HostRunner() {
    // m_services is declared before m_loader and so is destroyed after it. Device references still
    // held there would be released when the plug-in's code is already unloaded, so they are
    // dropped here first.
    StopAndRelease();
}

bool HostRunner::LoadPlugin() {
    // A second Load would append the same factories to the loader's list again.
    if (m_loaded)
        return true;
    std::string error;
    if (!m_loader.Load(&m_services, &error)) {
        m_err << "ferrowind-host: " << error << "\n";
        return false;
    }
    m_loaded = true;
    return true;
}

int HostRunner::List() {
    if (!LoadPlugin())
        return 1;
    int index = 0;
    for (IPelkDeviceFactory* factory : m_loader.Factories()) {
        m_out << index++ << " " << factory->GetTypeName() << "\n";
        std::string description = factory->GetDescription();
        size_t start = 0;
        // With <= the text after the last line break is printed even when empty: "a\n" gives the
        // line "a" and a blank one, and an empty description gives one blank line.
        while (start <= description.size()) {
            size_t end = description.find('\n', start);
            if (end == std::string::npos)
                end = description.size();
            const std::string line = description.substr(start, end - start);
            m_out << (line.empty() ? "" : "    ") << line << "\n";
            start = end + 1;
        }
    }
    return 0;
}

bool HostRunner::Configure(const std::string& configText) {
    Config config;
    std::string error;
    if (!ParseConfig(configText, &config, &error)) {
        m_err << "ferrowind-host: " << error << "\n";
        return false;
    }
    if (!LoadPlugin())
        return false;
    // `why` echoes text of the file, already made printable and cut short.
    auto fail = [&](const ConfigEntry& entry, const std::string& why) {
        m_err << "ferrowind-host: line " << entry.line << ": " << why << "\n";
        return false;
    };
    std::map<int, size_t> portUsers; // a COM number and the device that uses it
    for (const ConfigEntry& entry : config.entries) {
        switch (entry.kind) {
        case ConfigEntry::Port:
            // A path that is no terminal would open nothing when the devices start.
            if (!IsTerminalPath(entry.second, &error))
                return fail(entry, "port " + entry.first + ": " + EchoedText(entry.second) + ": " + error);
            [[fallthrough]];
        case ConfigEntry::Pair:
            if (!ApplyPortEntry(entry, &error))
                return fail(entry, EchoedText(error));
            break;
        case ConfigEntry::Device: {
            IPelkDeviceFactory* factory = m_loader.FindType(entry.first);
            if (!factory)
                return fail(entry, "unknown device type \"" + EchoedText(entry.first) + "\"");
            IPelkDevice* made = nullptr;
            factory->CreateDevice(&made);
            CRefPtr<IPelkDevice> device = CRefPtr<IPelkDevice>::Adopt(made);
            if (!device)
                return fail(entry, "the " + EchoedText(entry.first) + " factory made no device");
            if (!device->SetSettings(entry.second.c_str()))
                return fail(entry, entry.first + " refused the settings \"" + EchoedText(entry.second) +
                                       "\": " + WhyRefused(entry.first, entry.second));
            const std::string unusable = UnusableField(entry.first, entry.second);
            if (!unusable.empty())
                return fail(entry, entry.first + ": " + unusable);
            // Ports open exclusively: a second device on a port could never start.
            for (int port : PortsNamed(entry.first, entry.second)) {
                const auto user = portUsers.find(port);
                if (user != portUsers.end())
                    return fail(entry,
                                "COM" + std::to_string(port) + " is already used by " +
                                    (user->second == m_devices.size()
                                         ? std::string("this device")
                                         : "device " + std::to_string(user->second) + " (" +
                                               EchoedText(m_devices[user->second]->GetDisplayName()) + ")"));
                portUsers[port] = m_devices.size();
            }
            m_out << "device " << m_devices.size() << ": " << device->GetDisplayName() << "\n";
            m_devices.push_back(device);
            break;
        }
        }
    }
    m_out.flush();
    if (m_devices.empty()) {
        m_err << "ferrowind-host: no device lines\n";
        return false;
    }
    m_services.SetDevices(m_devices);
    return true;
}

int HostRunner::Check(const std::string& configText) {
    return Configure(configText) ? 0 : 1;
}

HostRunner::StartResult HostRunner::StartDevices(StopSignals& stop) {
    // Spies start last, so the devices they watch are running.
    for (int spies = 0; spies < 2; ++spies) {
        for (size_t i = 0; i < m_devices.size(); ++i) {
            const bool isSpy = std::string(m_devices[i]->GetFactory()->GetTypeName()) == "Spy";
            if (isSpy != (spies == 1))
                continue;
            if (!m_stopping && stop.Received())
                BeginStopping();
            if (m_stopping)
                return StartResult::Interrupted;
            DeviceCall call(m_devices[i], DeviceCall::Start);
            if (!Await(call, i, "Start", &stop))
                return StartResult::Interrupted;
            if (!call.Result()) {
                const std::string why = call.Reason();
                m_log.Info("device " + std::to_string(i) + " (" + EchoedText(m_devices[i]->GetDisplayName()) +
                           ") did not start" + (why.empty() ? "" : ": " + EchoedText(why)));
                return StartResult::Refused;
            }
            m_started.push_back(i);
        }
    }
    return m_stopping ? StartResult::Interrupted : StartResult::AllStarted;
}

bool HostRunner::Await(DeviceCall& call, size_t index, const char* operation, StopSignals* stop) {
    while (!m_stopping) {
        if (call.Wait(std::nullopt, stop ? stop->Fd() : -1) == DeviceCall::Returned)
            return true;
        if (stop && stop->Received())
            BeginStopping();
    }
    // Counted from the call's own beginning: one that has run past its bound already is left at once.
    if (call.Wait(call.Began() + m_callBound, -1) == DeviceCall::Returned)
        return true;
    m_log.Write(1, ("device " + std::to_string(index) + " (" +
                    EchoedText(m_devices[index]->GetDisplayName()) + ") did not return from " + operation +
                    " within " + std::to_string(m_callBound.count()) + " ms; the host leaves it")
                       .c_str());
    call.Leave();
    m_leftADevice = true;
    return false;
}

int HostRunner::Run(const std::string& configText, StopSignals& stop,
                    const std::function<void()>& waitForStop) {
    if (!Configure(configText))
        return 1;
    // Nothing runs half-started: the devices that did start are stopped again.
    switch (StartDevices(stop)) {
    case StartResult::Refused:
        StopAndRelease();
        return 1;
    case StartResult::Interrupted:
        StopAndRelease();
        return m_leftADevice ? 1 : 0;
    case StartResult::AllStarted:
        break;
    }
    m_log.Info("running; SIGINT, SIGTERM or SIGHUP stops");
    waitForStop();
    BeginStopping();
    StopAndRelease();
    return m_leftADevice ? 1 : 0;
}

void HostRunner::BeginStopping() {
    m_stopping = true;
    m_log.Info("stopping");
}

void HostRunner::StopAndRelease() {
    m_stopping = true;
    while (!m_started.empty()) {
        const size_t index = m_started.back();
        DeviceCall call(m_devices[index], DeviceCall::Stop);
        Await(call, index, "Stop", nullptr);
        m_started.pop_back();
    }
    // A device that was left still runs on its own thread: nothing it may use is taken from under it.
    if (m_leftADevice)
        return;
    m_services.ReleaseDevices();
    m_devices.clear();
}

} // namespace host
