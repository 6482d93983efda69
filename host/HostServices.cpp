#include "host/HostServices.h"

#include "host/HostWindowServices.h"

#include <fw/last_error.h>
#include <string>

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
    CRefPtr<IPelkDevice> device;
    {
        std::lock_guard<std::mutex> guard(m_devicesMutex);
        if (index >= 0 && static_cast<size_t>(index) < m_devices.size())
            device = m_devices[static_cast<size_t>(index)];
    }
    // A device is asked for to be spied on: why it cannot be is left as the last error, for the host
    // to tell when the Spy does not start.
    if (!device)
        fw_SetLastErrorText(ERROR_INVALID_PARAMETER, "there is no device " + std::to_string(index));
    else if (!device->IsSpyingSupported())
        fw_SetLastErrorText(ERROR_NOT_SUPPORTED, "device " + std::to_string(index) + " (" +
                                                     device->GetDisplayName() + ") cannot be spied on");
    return device;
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
