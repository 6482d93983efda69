#include "plugin/devices/Redirector/CRedirector.h"

#include "plugin/CComPortReader.h"
#include "plugin/CPortRecovery.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/WorkerGuard.h"

#include <fw/ports.h>
#include <process.h>

#include <vector>

namespace {

// The last modem status of a port before the first line copy.
constexpr DWORD kNothingSeen = 4294967295u;
// Thread 1 copies the lines on every 11th pass of its loop.
constexpr int kPassesBetweenLineCopies = 10;
// Stop checks the end markers this often.
constexpr DWORD kStopPollMs = 10;

} // namespace

CRedirector::CRedirector()
    : m_port1Number(-1), m_port2Number(-1), m_lineMirroring(true),
      m_direction1(&m_port1, &m_port2, 1, "from device 1"),
      m_direction2(&m_port2, &m_port1, 0, "from device 2"), m_stop(false) {}

CRedirector::~CRedirector() {
    Stop();
}

int CRedirector::GetActiveLinkCount() {
    return m_direction1.running && m_direction2.running ? 2 : 0;
}

int CRedirector::GetStatus() {
    if (m_port1Number == -1 || m_port2Number == -1)
        return 3;
    if (!m_direction1.running || !m_direction2.running)
        return 1;
    return 0;
}

bool CRedirector::SetSettings(const char* settings) {
    // Accepted while running: thread 1 reads the mirroring flag on every loop; the ports and their
    // records, which the threads do not read, wait for the next Start.
    const std::string text = settings ? settings : "";
    const std::vector<std::string> fields = SplitSettings(text);
    if (fields.size() < 4) {
        m_lineMirroring = true;
        return false;
    }
    m_port1Number = ParseSettingsInt(fields[0]);
    m_port2Number = ParseSettingsInt(fields[2]);
    if (!m_settings1.FromString(fields[1].c_str()) || !m_settings2.FromString(fields[3].c_str())) {
        m_lineMirroring = true;
        return false;
    }
    // One store: a running thread never sees the reset on its way to the new value.
    m_lineMirroring = fields.size() >= 5 ? ParseSettingsInt(fields[4]) == 1 : true;
    m_displayName = FormatText("Redirector: COM%d <=> COM%d", m_port1Number, m_port2Number);
    m_settings = text;
    return true;
}

void CRedirector::Log(int level, const char* format) {
    PluginLog(level, FormatText(TranslateFormat(format), m_displayName.c_str()));
}

bool CRedirector::Start() {
    if (m_direction1.thread || m_direction2.thread)
        return false;
    m_settings1.PortName = FormatText("COM%d", m_port1Number);
    if (!m_port1.Open(m_settings1)) {
        Log(LOG_ERROR, "[%s] COM port1 initialization failed");
        return false;
    }
    m_settings2.PortName = FormatText("COM%d", m_port2Number);
    if (!m_port2.Open(m_settings2)) {
        m_port1.Close(); // a failed Start leaves nothing open
        Log(LOG_ERROR, "[%s] COM port2 initialization failed");
        return false;
    }
    m_stop = false;
    m_runningName = m_displayName; // settings may change while the threads run
    if (!StartThread(m_direction1, Port1Thread) || !StartThread(m_direction2, Port2Thread)) {
        StopThreads();
        ClosePorts();
        Log(LOG_ERROR, "[%s] Initialization...FAILED");
        return false;
    }
    Log(LOG_SUCCESS, "[%s] Initialization...OK");
    return true;
}

bool CRedirector::StartThread(Direction& direction, unsigned(__stdcall* function)(void*)) {
    direction.running = true;
    const uintptr_t thread = _beginthreadex(nullptr, 0, function, this, 0, nullptr);
    if (!thread) {
        direction.running = false;
        return false;
    }
    direction.thread = reinterpret_cast<HANDLE>(thread);
    return true;
}

bool CRedirector::Stop() {
    StopThreads();
    // Both ports, whatever the port numbers say now: settings may have changed while running.
    ClosePorts();
    return true;
}

void CRedirector::StopThreads() {
    if (!m_direction1.thread && !m_direction2.thread)
        return;
    m_stop = true;
    fw_EndIdlePauses(m_port1.m_hPort);
    fw_EndIdlePauses(m_port2.m_hPort);
    // A woken write fails; the port's reader then reopens the port or ends.
    WaitWakingWrites([this] { return m_direction1.running || m_direction2.running; },
                     {&m_direction1.write, &m_direction2.write}, kStopPollMs);
    for (Direction* direction : {&m_direction1, &m_direction2}) {
        if (!direction->thread)
            continue;
        WaitForSingleObject(direction->thread, INFINITE);
        CloseHandle(direction->thread);
        direction->thread = nullptr;
    }
    m_stop = false;
}

void CRedirector::ClosePorts() {
    m_port1.Close();
    m_port2.Close();
}

unsigned __stdcall CRedirector::Port1Thread(void* device) {
    CRedirector* self = static_cast<CRedirector*>(device);
    Direction& direction = self->m_direction1;
    RunWorker(
        self->m_runningName,
        [&] {
            CComPortReader reader(direction.from, &self->m_stop, self->m_runningName);
            DWORD lastStatus1 = kNothingSeen;
            DWORD lastStatus2 = kNothingSeen;
            int passes = 0;
            while (!self->m_stop) {
                Sleep(1);
                if (self->m_lineMirroring && ++passes > kPassesBetweenLineCopies) {
                    passes = 0;
                    self->MirrorLines(lastStatus1, lastStatus2);
                }
                self->ForwardChunk(reader, direction);
            }
        },
        [self] { return self->m_stop.load(); });
    direction.running = false;
    return 0;
}

unsigned __stdcall CRedirector::Port2Thread(void* device) {
    CRedirector* self = static_cast<CRedirector*>(device);
    Direction& direction = self->m_direction2;
    RunWorker(
        self->m_runningName,
        [&] {
            CComPortReader reader(direction.from, &self->m_stop, self->m_runningName);
            while (!self->m_stop)
                self->ForwardChunk(reader, direction);
        },
        [self] { return self->m_stop.load(); });
    direction.running = false;
    return 0;
}

void CRedirector::ForwardChunk(CComPortReader& reader, Direction& direction) {
    // While the other port is lost, the chunk goes nowhere: it is not reported as moved.
    if (!reader.ReadComPort() || !PortTakesWrites(*direction.to))
        return;
    // Under the write lock, which also keeps the other thread from reopening this port meanwhile.
    // A write that did not reach the port (lost since the look above) is not reported as moved.
    if (!direction.write.Write(*direction.to, reader.m_buffer.data(), reader.m_count))
        return;
    m_spying.NotifySpies(this, reader.m_buffer.data(), static_cast<int>(reader.m_count),
                         direction.spyDirection, direction.label);
}

void CRedirector::MirrorLines(DWORD& lastStatus1, DWORD& lastStatus2) {
    // Port 2 belongs to thread 2, which reopens it under its write lock after an error.
    EnterCriticalSection(&m_port2.m_writeLock);
    CopyModemLines(m_port1.m_hPort, m_port2.m_hPort, &lastStatus1);
    CopyModemLines(m_port2.m_hPort, m_port1.m_hPort, &lastStatus2);
    LeaveCriticalSection(&m_port2.m_writeLock);
}

bool CRedirector::CopyModemLines(HANDLE source, HANDLE target, DWORD* last) {
    DWORD status = 0;
    if (!GetCommModemStatus(source, &status))
        return false;
    if (status == *last)
        return true;
    const bool first = *last == kNothingSeen;
    if (first || ((status ^ *last) & MS_CTS_ON))
        EscapeCommFunction(target, (status & MS_CTS_ON) ? SETRTS : CLRRTS);
    if (first || ((status ^ *last) & MS_DSR_ON))
        EscapeCommFunction(target, (status & MS_DSR_ON) ? SETDTR : CLRDTR);
    *last = status;
    return true;
}
