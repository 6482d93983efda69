#include "plugin/CPortRecovery.h"

#include "plugin/PluginHost.h"

#include <fw/last_error.h>

#include <utility>

namespace {

constexpr DWORD kRetryIntervalMs = 1000;

} // namespace

bool PortTakesWrites(CCommPort& port) {
    EnterCriticalSection(&port.m_writeLock);
    const bool open = port.m_hPort != INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&port.m_writeLock);
    return open;
}

CPortRecovery::CPortRecovery(CCommPort& port, std::string deviceName)
    : m_port(port), m_deviceName(std::move(deviceName)) {}

template <class Closed> bool CPortRecovery::CloseAndOpen(Closed&& closed) {
    // The port's own record: its name is looked up again, so a new device at the same path is found.
    EnterCriticalSection(&m_port.m_writeLock);
    m_port.Close();
    closed();
    const bool opened = m_port.Open(m_port.m_settings);
    LeaveCriticalSection(&m_port.m_writeLock);
    return opened;
}

void CPortRecovery::Reopen(DWORD error) {
    m_lastTry = GetTickCount();
    // Told while the port is closed: a write traced after this line is dropped, or reaches the
    // reopened port.
    if (CloseAndOpen([&] { NoteLost(error); }))
        NoteBack();
}

bool CPortRecovery::Retry() {
    if (!m_lost || GetTickCount() - m_lastTry < kRetryIntervalMs)
        return false;
    m_lastTry = GetTickCount();
    if (!CloseAndOpen([] {}))
        return false;
    NoteBack();
    return true;
}

void CPortRecovery::NoteLost(DWORD error) {
    if (m_lost)
        return;
    m_lost = true;
    PluginLog(LOG_ERROR,
              FormatText("[%s] COM port %s lost (%s), reopening it every second", m_deviceName.c_str(),
                         m_port.m_settings.PortName.c_str(), fw_ErrorText(error).c_str()));
}

void CPortRecovery::NoteBack() {
    m_lost = false;
    PluginLog(LOG_SUCCESS, FormatText("[%s] COM port %s reopened", m_deviceName.c_str(),
                                      m_port.m_settings.PortName.c_str()));
}
