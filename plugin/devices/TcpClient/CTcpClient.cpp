#include "plugin/devices/TcpClient/CTcpClient.h"

#include "lua_host/CLuaThis.h"
#include "lua_host/CLuaVirtualMachine.h"
#include "plugin/CComPortReader.h"
#include "plugin/CPortRecovery.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/WorkerGuard.h"
#include "plugin/devices/TcpClient/CTcpClientScript.h"

#include <fw/last_error.h>
#include <fw/ports.h>
#include <process.h>

#include <vector>

namespace {

constexpr size_t kMinimumFields = 4;
constexpr DWORD kPollIntervalMs = 10;
// Once Stop is under way, script code gets this long to return, however long its call may otherwise run.
constexpr DWORD kStopScriptTimeLimitMs = 2000;

const char kConnected[] = "TcpClientConnected";
const char kDisconnected[] = "TcpClientDisconnected";
const char kDisconnecting[] = "TcpClientDisconnecting";

// A connection that did not open at the start: the device's line, the reason the open left, and that
// the device goes on dialling.
std::string CannotConnectText(const char* format, const char* name) {
    const std::string why = fw_LastErrorText();
    return FormatText(TranslateFormat(format), name) + (why.empty() ? "" : ": " + why) +
           "; trying again while the device runs";
}

// Takes the handle by reference and nulls it, so a second call does nothing and Start can tell a
// joined thread from a live one.
void JoinThread(HANDLE& thread) {
    if (!thread)
        return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

// _beginthreadex answers 0 on failure, which becomes the null handle that Start tests for.
HANDLE StartThread(unsigned(__stdcall* function)(void*), void* device) {
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, function, device, 0, nullptr));
}

// Reads what the stream holds into the buffer; the count actually read.
int ReadAvailable(IDataStream* stream, std::vector<char>& buffer) {
    const int available = stream->GetAvailable();
    if (available <= 0)
        return 0;
    buffer.resize(static_cast<size_t>(available));
    const int read = stream->Read(buffer.data(), available);
    // A count outside 1..available is treated as nothing read, so callers can use the result as a
    // length into the buffer.
    return read > 0 && read <= available ? read : 0;
}

} // namespace

CTcpClient::CTcpClient()
    : m_serialPortNumber(-1), m_dataPort(5555), m_controlPort(0), m_lineFollow(true), m_readTimeout(0),
      m_readOnly(false), m_writeOnly(false), m_startControlPort(0), m_comToTcpThread(nullptr),
      m_tcpToComThread(nullptr), m_comToTcpRunning(false), m_tcpToComRunning(false), m_stop(false),
      m_running(false) {
    // Without a factory both streams stay null, and Start refuses to run.
    if (IDataStreamFactory* factory = GetDataStreamFactory()) {
        m_dataStream = factory->CreateStreamOfKind(STREAM_KIND_TCP_CLIENT);
        m_controlStream = factory->CreateStreamOfKind(STREAM_KIND_TCP_CLIENT);
    }
}

CTcpClient::~CTcpClient() {
    if (m_running)
        Stop();
    {
        std::lock_guard<std::mutex> guard(m_scriptLock);
        // The script was built on a reference to the machine, so it has to go first.
        m_script.reset();
        m_machine.reset();
    }
    m_serialPort.Close();
    CloseAll();
}

// Fields in order: host, data port, serial port, serial settings, line follow, read time-out,
// script, read-only, write-only, control port. "host;5555;3;<serial>" is enough: line follow then
// becomes true and the script name empty, while the other optional values stay as they were. The
// display name becomes "TcpClient: TCP COM3 => host:5555,0" when the control port is 0. That name
// and the stored text change only when the whole text is accepted.
bool CTcpClient::SetSettings(const char* settings) {
    // Accepted while running too: the threads read only the atomic fields, and the strings they use
    // are copies that Start made.
    const std::string text = settings ? settings : "";
    const std::vector<std::string> fields = SplitSettings(text);
    if (fields.size() < kMinimumFields) {
        m_lineFollow = true;
        return false;
    }
    m_host = fields[0];
    m_dataPort = ParseSettingsInt(fields[1]);
    m_serialPortNumber = ParseSettingsInt(fields[2]);
    m_scriptName.clear();
    if (!m_serialSettings.FromString(fields[3].c_str())) {
        m_lineFollow = true;
        return false;
    }
    // One store: a running thread never sees the reset on its way to the new value.
    m_lineFollow = fields.size() > 4 ? ParseSettingsInt(fields[4]) == 1 : true;
    if (fields.size() > 5)
        m_readTimeout = ParseSettingsInt(fields[5]);
    if (fields.size() > 6)
        m_scriptName = fields[6];
    if (fields.size() > 7)
        m_readOnly = ParseSettingsInt(fields[7]) != 0;
    if (fields.size() > 8)
        m_writeOnly = ParseSettingsInt(fields[8]) != 0;
    if (fields.size() > 9)
        m_controlPort = ParseSettingsInt(fields[9]);
    m_displayName = FormatText("TcpClient: TCP COM%d => %s:%d,%d", m_serialPortNumber, m_host.c_str(),
                               m_dataPort, m_controlPort.load());
    m_settings = text;
    return true;
}

// 3 means no serial port is chosen, 0 that every connection in use is open, 2 that one is missing.
// The control connection counts only while its port is not 0.
int CTcpClient::GetStatus() {
    if (m_serialPortNumber == -1)
        return 3;
    bool open = m_dataStream && m_dataStream->IsOpen();
    if (open && m_controlPort != 0)
        open = m_controlStream && m_controlStream->IsOpen();
    return open ? 0 : 2;
}

int CTcpClient::GetActiveLinkCount() {
    return GetStatus() == 0 ? 1 : 0;
}

bool CTcpClient::Start() {
    if (m_running)
        return false;
    m_serialSettings.PortName = FormatText("COM%d", m_serialPortNumber);
    m_runningName = m_displayName;
    m_runningHost = m_host;
    m_runningScript = m_scriptName;
    m_startControlPort = m_controlPort;
    const char* name = m_runningName.c_str();
    if (m_readOnly && m_writeOnly) {
        PluginLog(LOG_ERROR,
                  FormatText(TranslateFormat("[%s] COM port read-only/write-only setting conflict"), name));
        return false;
    }
    if (!m_dataStream || !m_controlStream) {
        PluginLog(LOG_ERROR,
                  FormatText(TranslateFormat("[%s] TCP data connection cannot be established"), name));
        return false;
    }
    if (!m_serialPort.Open(m_serialSettings)) {
        PluginLog(LOG_ERROR, FormatText(TranslateFormat("[%s] COM port initialization failed"), name));
        return false;
    }
    if (m_startControlPort != 0) {
        m_controlStream->SetStringProperty("Host", m_runningHost.c_str());
        m_controlStream->SetIntProperty("Port", m_startControlPort);
        if (!m_controlStream->Open())
            PluginLog(LOG_ERROR,
                      CannotConnectText("[%s] TCP control connection cannot be established", name));
    }
    m_dataStream->SetStringProperty("Host", m_runningHost.c_str());
    m_dataStream->SetIntProperty("Port", m_dataPort);
    if (!m_dataStream->Open())
        PluginLog(LOG_ERROR, CannotConnectText("[%s] TCP data connection cannot be established", name));
    // A connection not made yet is tried again while running: its error is no reason for a failure below.
    SetLastError(ERROR_SUCCESS);

    if (!LoadScript()) {
        PluginLog(LOG_ERROR, FormatText(TranslateFormat("[%s] Script %s cannot be loaded"), name,
                                        m_runningScript.c_str()));
        // A failed Start leaves nothing open.
        CloseAll();
        m_serialPort.Close();
        return false;
    }
    if (m_dataStream->IsOpen())
        RaiseEvent(kConnected);
    if (m_lineFollow)
        SetLines(true);

    m_stop = false;
    m_writerWatchesPort = m_writeOnly;
    bool started = true;
    if (!m_writeOnly) {
        m_comToTcpRunning = true;
        started = (m_comToTcpThread = StartThread(ComToTcpThreadEntry, this)) != nullptr;
        m_comToTcpRunning = started;
    }
    if (started && !m_readOnly) {
        m_tcpToComRunning = true;
        started = (m_tcpToComThread = StartThread(TcpToComThreadEntry, this)) != nullptr;
        m_tcpToComRunning = started;
    }
    if (!started) {
        JoinThreads();
        CloseAll();
        m_serialPort.Close();
        PluginLog(LOG_ERROR, FormatText("[%s] Initialization...FAILED", name));
        return false;
    }
    m_running = true;
    PluginLog(LOG_SUCCESS, FormatText(TranslateFormat("[%s] Initialization...OK"), name));
    return true;
}

bool CTcpClient::Stop() {
    JoinThreads();
    RaiseStoppingEvent(kDisconnecting);
    if (m_dataStream)
        m_dataStream->Close();
    // Also a control connection whose port was set to 0 while the device ran.
    if (m_controlStream && (m_controlPort != 0 || m_controlStream->IsOpen()))
        m_controlStream->Close();
    RaiseStoppingEvent(kDisconnected);
    // Whatever the port number says now: settings may have changed while running.
    m_serialPort.Close();
    m_running = false;
    return true;
}

void CTcpClient::JoinThreads() {
    if (!m_comToTcpThread && !m_tcpToComThread)
        return;
    m_stop = true;
    fw_EndIdlePauses(m_serialPort.m_hPort);
    // The thread stays in an event function that never returns until that function is interrupted.
    // The machine is not replaced while the threads run.
    CLuaVirtualMachine* machine = m_machine.get();
    if (machine)
        machine->InterruptAfter(kStopScriptTimeLimitMs);
    WaitWakingWrites(
        [this] {
            EndPendingConnects();
            return m_comToTcpRunning || m_tcpToComRunning;
        },
        {&m_portWrite}, kPollIntervalMs);
    JoinThread(m_comToTcpThread);
    JoinThread(m_tcpToComThread);
    if (machine)
        machine->CancelInterrupt();
    m_stop = false;
}

void CTcpClient::EndPendingConnects() {
    // Closing a stream that is not open closes nothing, and ends a connect that waits for its peer.
    for (IDataStream* stream : {m_dataStream.Get(), m_controlStream.Get()})
        if (stream && !stream->IsOpen())
            stream->Close();
}

void CTcpClient::CloseAll() {
    if (m_dataStream)
        m_dataStream->Close();
    if (m_controlStream)
        m_controlStream->Close();
}

void CTcpClient::SetLines(bool on) {
    // A reader reopening the port swaps the handle under the write lock.
    EnterCriticalSection(&m_serialPort.m_writeLock);
    EscapeCommFunction(m_serialPort.m_hPort, on ? SETRTS : CLRRTS);
    EscapeCommFunction(m_serialPort.m_hPort, on ? SETDTR : CLRDTR);
    LeaveCriticalSection(&m_serialPort.m_writeLock);
}

void CTcpClient::WriteToData(const char* data, int length) {
    if (m_dataStream && data && length > 0)
        m_dataStream->Write(data, length);
}

unsigned __stdcall CTcpClient::ComToTcpThreadEntry(void* device) {
    CTcpClient* client = static_cast<CTcpClient*>(device);
    RunWorker(
        client->m_runningName, [client] { client->ComToTcpThread(); },
        [client] { return client->m_stop.load(); });
    client->m_comToTcpRunning = false;
    return 0;
}

unsigned __stdcall CTcpClient::TcpToComThreadEntry(void* device) {
    CTcpClient* client = static_cast<CTcpClient*>(device);
    RunWorker(
        client->m_runningName, [client] { client->TcpToComThread(); },
        [client] { return client->m_stop.load(); });
    client->m_tcpToComRunning = false;
    return 0;
}

void CTcpClient::ComToTcpThread() {
    CComPortReader reader(&m_serialPort, &m_stop, m_runningName);
    std::string lineText;
    const char* name = m_runningName.c_str();
    bool dropTold = false;
    while (!m_stop) {
        Sleep(0);
        if (m_controlPort != 0 && reader.BuildLineChangeText(lineText))
            m_controlStream->Write(lineText.data(), static_cast<int>(lineText.size()));
        if (!reader.ReadComPort())
            continue;
        const int n = static_cast<int>(reader.m_count);
        PluginLogFormat(LOG_TRACE, "[%s] Sending from COM to TCP (%d bytes) start", name, n);
        SendToData(reader.m_buffer.data(), n, dropTold);
        m_spies.NotifySpies(this, reader.m_buffer.data(), n, 1, "From COM port");
        PluginLogFormat(LOG_TRACE, "[%s] Sending from COM to TCP (%d bytes) end", name, n);
    }
}

void CTcpClient::SendToData(const BYTE* data, int length, bool& dropTold) {
    // Made whether or not the connection is open; only a connection that was open can be dropped.
    const bool wasOpen = m_dataStream->IsOpen();
    const uint64_t before = m_dataStream->GetBytesSent();
    if (m_dataStream->Write(data, length) == length) {
        dropTold = false;
        return;
    }
    if (!wasOpen || dropTold)
        return;
    // The stream let go of a server that took nothing for its send time-out, or that went away.
    dropTold = true;
    const uint64_t sent = m_dataStream->GetBytesSent() - before;
    const int notSent = sent < static_cast<uint64_t>(length) ? length - static_cast<int>(sent) : 0;
    PluginLog(LOG_ERROR, FormatText(TranslateFormat("[%s] TCP data connection dropped, %d bytes not sent"),
                                    m_runningName.c_str(), notSent));
}

// The time-out is in seconds, and 0 or less turns it off. A value of 30 gives a limit of 30000 ms.
bool CTcpClient::ReadTimedOut(DWORD lastData) const {
    const int timeout = m_readTimeout;
    if (timeout <= 0)
        return false;
    // Widened before multiplying: 5000000 seconds in milliseconds no longer fit in 32 bits.
    const unsigned long long limit = static_cast<unsigned long long>(timeout) * 1000u;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    return static_cast<unsigned long long>(GetTickCount() - lastData) >= limit;
}

// If the data connection does not reopen, no connected event is raised here; the caller's loop
// tries again in the same pass and raises it on success. A control connection in use is restarted
// too, without events.
void CTcpClient::RestartAfterTimeout(int controlPort) {
    OnDisconnecting();
    m_dataStream->Close();
    OnDisconnected();
    if (m_dataStream->Open())
        OnConnected();
    if (controlPort != 0) {
        m_controlStream->Close();
        m_controlStream->Open();
    }
}

// Acts only when the port differs from the one in use. A change from 5556 to 0 just closes the
// stream; a change from 0 to 5557 also sets host and port, and leaves the opening to the caller.
int CTcpClient::FollowControlPort(int& inUse) {
    const int port = m_controlPort;
    if (port == inUse)
        return port;
    m_controlStream->Close();
    if (port != 0) {
        m_controlStream->SetStringProperty("Host", m_runningHost.c_str());
        m_controlStream->SetIntProperty("Port", port);
    }
    inUse = port;
    return port;
}

void CTcpClient::TcpToComThread() {
    CComPortReader reader(&m_serialPort, &m_stop, m_runningName);
    const char* name = m_runningName.c_str();
    int controlInUse = m_startControlPort;
    if (!m_dataStream->IsOpen() && m_dataStream->Open())
        OnConnected();
    if (FollowControlPort(controlInUse) != 0 && !m_controlStream->IsOpen())
        m_controlStream->Open();
    DWORD lastData = GetTickCount();
    std::vector<char> controlBuffer;
    std::vector<char> dataBuffer;
    while (!m_stop) {
        Sleep(kPollIntervalMs);
        if (m_writerWatchesPort)
            reader.WatchPort();
        const int controlPort = FollowControlPort(controlInUse);
        if (ReadTimedOut(lastData)) {
            RestartAfterTimeout(controlPort);
            lastData = GetTickCount();
        }
        // Each open below may take the stream's whole connect time: Stop is not kept waiting longer.
        if (m_stop)
            break;
        if (controlPort != 0) {
            m_controlStream->Poll();
            if (!m_controlStream->IsOpen()) {
                m_controlStream->Open();
            } else if (const int n = ReadAvailable(m_controlStream.Get(), controlBuffer)) {
                reader.ApplyLineCommands(reinterpret_cast<const BYTE*>(controlBuffer.data()), n);
            }
        }
        if (m_stop)
            break;
        m_dataStream->Poll();
        if (!m_dataStream->IsOpen()) {
            if (!m_dataStream->Open()) {
                if (m_lineFollow)
                    SetLines(false);
                continue;
            }
            OnConnected();
            if (m_lineFollow)
                SetLines(true);
        }
        const int n = ReadAvailable(m_dataStream.Get(), dataBuffer);
        if (n <= 0)
            continue;
        lastData = GetTickCount();
        // While the port is lost, what the peer sent goes nowhere: it is neither traced nor reported.
        if (!PortTakesWrites(m_serialPort))
            continue;
        PluginLogFormat(LOG_TRACE, "[%s] Sending from TCP to COM (%d bytes) start", name, n);
        // A write that did not reach the port (lost since the look above) is not told as written.
        if (!m_portWrite.Write(m_serialPort, dataBuffer.data(), static_cast<DWORD>(n)))
            continue;
        m_spies.NotifySpies(this, reinterpret_cast<const unsigned char*>(dataBuffer.data()), n, 0,
                            "From socket");
        PluginLogFormat(LOG_TRACE, "[%s] Sending from TCP to COM (%d bytes) end", name, n);
    }
}

bool CTcpClient::LoadScript() {
    std::lock_guard<std::mutex> guard(m_scriptLock);
    m_script.reset();
    m_machine.reset();
    if (m_runningScript.empty())
        return true;
    if (!IsPlainScriptName(m_runningScript)) {
        // Only files of the scripts folder itself are run.
        PluginLog(LOG_ERROR,
                  FormatText(TranslateFormat("[%s] %s : %s"), m_runningName.c_str(), m_runningScript.c_str(),
                             "a script name cannot contain \"/\" or \"\\\""));
        return false;
    }
    m_machine = std::make_unique<CLuaVirtualMachine>();
    if (!m_machine->OpenState())
        return false;
    m_script = std::make_unique<CTcpClientScript>(*m_machine, *this);
    bool ran;
    {
        // A fresh state has no earlier "this": the table stays its value after the guard.
        CLuaThis self(*m_machine, m_script->GetTableRef());
        ran = m_machine->RunScriptFile(ScriptPathFor(m_runningScript).c_str());
    }
    if (!ran)
        LogScriptError();
    return ran;
}

// Takes no lock itself: LoadScript and RaiseEvent call it while holding m_scriptLock, which a
// thread cannot lock twice.
void CTcpClient::LogScriptError() {
    const char* error = m_machine ? m_machine->GetLastErrorText() : nullptr;
    PluginLog(LOG_ERROR, FormatText(TranslateFormat("[%s] %s : %s"), m_runningName.c_str(),
                                    m_runningScript.c_str(), error ? error : ""));
}

void CTcpClient::RaiseEvent(const char* event) {
    std::lock_guard<std::mutex> guard(m_scriptLock);
    if (!m_script || !m_script->HasFunction(event))
        return;
    m_script->PrepareCall(event);
    m_script->PushPointerArg(ScriptHandle());
    // An error inside the function is kept as the machine's last error, nothing more; a function
    // that the machine had to end (out of time or memory, or asking to end the process) is logged
    // as a script error.
    if (!m_script->Call() && m_machine->LastCallHitALimit())
        LogScriptError();
}

void CTcpClient::RaiseStoppingEvent(const char* event) {
    // On the host's thread, with the worker threads gone: the machine is this thread's alone.
    if (m_machine)
        m_machine->InterruptAfter(kStopScriptTimeLimitMs);
    RaiseEvent(event);
    if (m_machine)
        m_machine->CancelInterrupt();
}

// Returns a copy made under the lock, so the caller keeps no pointer into a machine that
// LoadScript may replace.
std::string CTcpClient::LastScriptError() {
    std::lock_guard<std::mutex> guard(m_scriptLock);
    const char* error = m_machine ? m_machine->GetLastErrorText() : nullptr;
    return error ? error : "";
}

// This and the two below set no time limit. When the worker thread raises them, the limit comes
// from JoinThreads once the device is being stopped.
void CTcpClient::OnConnected() {
    RaiseEvent(kConnected);
}

void CTcpClient::OnDisconnected() {
    RaiseEvent(kDisconnected);
}

void CTcpClient::OnDisconnecting() {
    RaiseEvent(kDisconnecting);
}
