/*
 * Answers the plug-in's calls to its host. Window services are passed on to the free functions of
 * the same names and log texts to HostLog, while the device list is kept here under its own mutex,
 * so lookups may come from any thread while the list is set or released.
 */
#include "host/HostServices.h"

#include "host/HostWindowServices.h"

namespace host {

int HostServices::EditCommSettings(HWND parent, CommPortSettings* settings) {
    // The host:: prefix is needed: without it the name would find this member and call itself.
    return host::EditCommSettings(parent, settings);
}

int HostServices::FillComPortCombo(HWND combo, int flags) {
    return host::FillComPortCombo(combo, flags);
}

int HostServices::Log(const char* text, int level) {
    m_log.Write(level, text);
    return 0;
}

int HostServices::AddInformationPage(const char* title, HWND page, HICON icon) {
    return host::AddInformationPage(title, page, icon);
}

int HostServices::LocalizeDialog(HWND dialog) {
    return host::LocalizeDialog(dialog);
}

CRefPtr<IPelkDevice> HostServices::GetDevice(int index) {
    std::lock_guard<std::mutex> guard(m_devicesMutex);
    if (index < 0 || static_cast<size_t>(index) >= m_devices.size())
        return CRefPtr<IPelkDevice>();
    // The returned reference is copied while the lock is held, so a release on another thread
    // cannot empty the list halfway through.
    return m_devices[static_cast<size_t>(index)];
}

void HostServices::SetDevices(std::vector<CRefPtr<IPelkDevice>> devices) {
    std::lock_guard<std::mutex> guard(m_devicesMutex);
    m_devices = std::move(devices);
}

void HostServices::ReleaseDevices() {
    std::vector<CRefPtr<IPelkDevice>> devices;
    {
        std::lock_guard<std::mutex> guard(m_devicesMutex);
        devices.swap(m_devices);
    }
    // Released outside the lock: a device's destructor may ask the host for another device.
    while (!devices.empty())
        devices.pop_back();
}

} // namespace host
