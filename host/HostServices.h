#pragma once

#include "host/HostLog.h"
#include "common/IPluginHost.h"

#include <mutex>
#include <vector>

namespace host {

// The host's service object handed to the plug-in.
class HostServices : public IPluginHost {
public:
    explicit HostServices(HostLog& log) : m_log(log) {}
    int EditCommSettings(HWND parent, CommPortSettings* settings) override;
    int FillComPortCombo(HWND combo, int flags) override;
    int Reserved3() override { return 0; }
    int Log(const char* text, int level) override;
    int AddInformationPage(const char* title, HWND page, HICON icon) override;
    int Reserved6() override { return 0; }
    int LocalizeDialog(HWND dialog) override;
    const char* Translate(const char* text) override { return text; }
    int Reserved9() override { return 0; }
    CRefPtr<IPelkDevice> GetDevice(int index) override;

    // The host's devices by configuration index; each holder keeps one reference.
    void SetDevices(std::vector<CRefPtr<IPelkDevice>> devices);
    void ReleaseDevices();

private:
    HostLog& m_log;
    std::mutex m_devicesMutex;
    std::vector<CRefPtr<IPelkDevice>> m_devices;
};

} // namespace host
