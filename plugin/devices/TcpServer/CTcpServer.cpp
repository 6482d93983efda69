/*
 * Bridges one serial port and the TCP clients of a data listener, with a second listener for modem
 * lines. Start opens the serial port, then the control listener, then the data listener, and last
 * the serial thread; Stop ends the control side and the thread before it closes the port and the
 * data clients. The serial thread sends port data to the clients, while data from clients arrives
 * through OnSocketEvent and is written to the port. Each registered connection carries a
 * tClientInfo record in its list entry, and the list lock guards both the list and the life of
 * these records.
 */
#include "plugin/devices/TcpServer/CTcpServer.h"

#include "plugin/CComPortReader.h"
#include "plugin/CPortRecovery.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/SettingsWhileRunning.h"
#include "plugin/WorkerGuard.h"
#include "plugin/devices/TcpServer/CPageInformationTcpServer.h"
#include "plugin/devices/TcpServer/tClientInfo.h"

#include <fw/ports.h>
#include <process.h>

#include <ctime>
#include <new>

using LumicUtilities::CSocketManager;
using LumicUtilities::SocketEvent;

namespace {

// The data port, the serial port number and the serial settings must be present; the fields after
// them are optional.
constexpr size_t kMinimumFields = 3;
// How often a write-only device looks whether its port is still there.
constexpr DWORD kWatchPortMs = 10;

void CloseClient(SOCKET s) {
    // Ending the send side first tells the peer that no more data follows before the handle is
    // released.
    shutdown(s, SD_SEND);
    closesocket(s);
}

} // namespace

// A serial port number of -1 stands for a device that has no port yet; GetStatus and Stop test for
// it.
CTcpServer::CTcpServer()
    : m_serialPortNumber(-1), m_dataPort(5555), m_controlPort(0), m_readOnly(false), m_writeOnly(false),
      m_lineFollow(true), m_serialThread(nullptr), m_stop(false), m_running(false) {}

CTcpServer::~CTcpServer() {
    // Needed for a stopped device too, because ShowInformationPages binds the page whether or not
    // the device runs.
    CPageInformationTcpServer::Forget(this);
    if (m_running.load())
        Stop();
}

bool CTcpServer::ShowInformationPages(bool show) {
    if (show)
        CPageInformationTcpServer::Instance().Show(this);
    else
        CPageInformationTcpServer::Instance().Hide();
    return true;
}

bool CTcpServer::SetSettings(const char* settings) {
    // The threads read the fields without a lock.
    if (RefuseSettingsWhileRunning(m_running.load(), m_displayName))
        return false;
    const std::string text = settings ? settings : "";
    const std::vector<std::string> fields = SplitSettings(text);
    // Set before parsing, so a text that ends after the three required fields gives line following
    // and no interface address, whatever the previous text said.
    m_lineFollow = true;
    m_interfaceAddress.clear();
    if (fields.size() < kMinimumFields)
        return false;
    m_dataPort = ParseSettingsInt(fields[0]);
    m_serialPortNumber = ParseSettingsInt(fields[1]);
    if (!m_serialSettings.FromString(fields[2].c_str()))
        return false;
    // Only the number 1 turns line following on, whereas the read-only and write-only fields take
    // any number but 0 as set.
    if (fields.size() > 3)
        m_lineFollow = ParseSettingsInt(fields[3]) == 1;
    if (fields.size() > 4)
        m_interfaceAddress = fields[4];
    if (fields.size() > 5)
        m_readOnly = ParseSettingsInt(fields[5]) != 0;
    if (fields.size() > 6)
        m_writeOnly = ParseSettingsInt(fields[6]) != 0;
    if (fields.size() > 7)
        m_controlPort = ParseSettingsInt(fields[7]);
    // Reached only once the text has been parsed, so the name and the text that GetSettings
    // returns belong to accepted settings. Data port 5555, serial port 3 and control port 0 give
    // "TcpServer: TCP COM3 : 5555,0".
    m_displayName = FormatText("TcpServer: TCP COM%d : %d,%d", m_serialPortNumber, m_dataPort, m_controlPort);
    m_settings = text;
    return true;
}

// Counts the clients of the data port; those of the control port are in the control listener's own
// list.
int CTcpServer::GetActiveLinkCount() {
    ListLock lock(*this);
    return static_cast<int>(m_clients.size());
}

// Gives 3 without a serial port number, 1 with no data client and 0 with at least one. Whether the
// device runs is not looked at.
int CTcpServer::GetStatus() {
    if (m_serialPortNumber == -1)
        return 3;
    ListLock lock(*this);
    return m_clients.empty() ? 1 : 0;
}

// Each step that fails undoes the steps before it, so a false return leaves neither the port nor a
// listener open. A device that already runs is left as it is.
bool CTcpServer::Start() {
    if (m_running.load())
        return false;
    // Stop leaves this flag raised to cut off sends; if it stayed raised, the sends of the new run
    // would give up at once.
    m_stopFlag = false;
    m_serialSettings.PortName = FormatText("COM%d", m_serialPortNumber);
    const char* name = m_displayName.c_str();
    // Checked before the port is opened, so there is nothing to undo here.
    if (m_readOnly && m_writeOnly) {
        PluginLog(
            1, FormatText(TranslateFormat("[%s] COM port read-only cannot be used with write-only"), name));
        return false;
    }
    if (!m_serialPort.Open(m_serialSettings)) {
        PluginLog(1, FormatText("[%s] COM port initialization failed", name));
        return false;
    }
    m_controlListener.m_stopFlag = false;
    // Set before accepting begins, since control events use the owner as soon as a client sends
    // something.
    m_controlListener.m_owner = this;
    const char* address = m_interfaceAddress.c_str();
    if (m_controlPort != 0) {
        SOCKET control = CreateListenSocket(LowPortBits(m_controlPort), address);
        if (control == INVALID_SOCKET) {
            m_serialPort.Close();
            PluginLog(1, FormatText("[%s] TCP control port initialization failed", name));
            return false;
        }
        m_controlListener.StartAccept(control);
        m_controlListener.StartReceive();
        // The serial thread, the failure path below and Stop all go by this mark, so it is raised
        // only when the listener is at work.
        m_controlListener.m_active = true;
    }
    SOCKET data = CreateListenSocket(LowPortBits(m_dataPort), address);
    if (data == INVALID_SOCKET) {
        m_serialPort.Close();
        if (m_controlListener.m_active.load()) {
            m_controlListener.CloseAll();
            m_controlListener.m_active = false;
        }
        PluginLog(1, FormatText("[%s] TCP data port initialization failed", name));
        return false;
    }
    // The serial port must be open by now: the first client accepted may raise DTR and RTS at
    // once, before the serial thread exists.
    StartAccept(data);
    StartReceive();
    m_stop = false;
    // Write-only, the thread never reads the port: it only watches it, so a lost port comes back.
    m_serialThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ComThreadEntry, this, 0, nullptr));
    m_running = true;
    PluginLog(2, FormatText("[%s] Initialization...OK", name));
    return true;
}

// The order matters: sends are told to give up before the thread is waited for, and the port is
// closed only after the thread that reads it has ended.
bool CTcpServer::Stop() {
    if (m_controlListener.m_active.load()) {
        // Before the close, so a line change going to a stalled control client gives up at once.
        m_controlListener.m_stopFlag = true;
        m_controlListener.CloseAll();
        m_controlListener.m_active = false;
    }
    if (m_serialThread) {
        // A send to a stalled client gives up at once too.
        m_stopFlag = true;
        // Must come before the wait, which has no time limit: the thread's loop ends only when it
        // sees this flag.
        m_stop = true;
        fw_EndIdlePauses(m_serialPort.m_hPort);
        WaitForSingleObject(m_serialThread, INFINITE);
        CloseHandle(m_serialThread);
        m_serialThread = nullptr;
        m_stop = false;
    }
    if (m_serialPortNumber != -1) {
        m_serialPort.Close();
        CloseAll();
    }
    // Only now are the socket threads, which read the settings, gone.
    m_running = false;
    return true;
}

// The bare device pointer stays valid for the thread's life, because Stop waits for the thread and
// the destructor of a running device calls Stop.
unsigned __stdcall CTcpServer::ComThreadEntry(void* device) {
    CTcpServer* self = static_cast<CTcpServer*>(device);
    RunWorker(
        self->m_displayName, [self] { self->ComThread(); }, [self] { return self->m_stop.load(); });
    return 0;
}

// One reader serves the whole loop, since line changes can only be told by comparing with an
// earlier pass.
void CTcpServer::ComThread() {
    CComPortReader reader(&m_serialPort, &m_stop, m_displayName);
    std::string lineText;
    while (!m_stop.load()) {
        Sleep(0);
        // This branch leaves the pass early, so a write-only device sends neither port data nor
        // line changes to its clients.
        if (m_writeOnly) {
            reader.WatchPort();
            Sleep(kWatchPortMs);
            continue;
        }
        if (m_controlListener.m_active.load())
            SendLineChanges(reader, lineText);
        // A failed or empty read goes back to the loop's head, where the stop flag is tested
        // again.
        if (!reader.ReadComPort() || reader.m_count == 0)
            continue;
        const int n = static_cast<int>(reader.m_count);
        PluginLogFormat(3, "[%s] Sending from COM to TCP (%d bytes) start", m_displayName.c_str(), n);
        // A chunk that a stop cut off reached no client: it is neither reported nor counted.
        if (!SendToAll(reader.m_buffer.data(), n))
            continue;
        // Spies get 1 for data coming from the port and 0 for data coming from a socket.
        m_spies.NotifySpies(this, reader.m_buffer.data(), n, 1, "From COM port");
        PluginLogFormat(3, "[%s] Sending from COM to TCP (%d bytes) end", m_displayName.c_str(), n);
        CountSent(reader.m_count);
    }
    m_stop = false;
}

// Collects the text and the target sockets under the control listener's lock but sends after
// releasing it, so that a slow control client does not hold up others that join or leave.
void CTcpServer::SendLineChanges(CComPortReader& reader, std::string& text) {
    std::vector<SOCKET> targets;
    {
        // A control client that joins later learns the present lines, not only later changes: it is
        // registered, and flagged, either before this pass (which then sends every line to all) or after.
        ListLock lock(m_controlListener);
        if (m_controlListener.m_clientJoined.exchange(false))
            reader.m_firstPass = true;
        if (!reader.BuildLineChangeText(text))
            return;
        targets = m_controlListener.ClientSockets();
    }
    m_controlListener.SendTo(targets, text.data(), static_cast<int>(text.size()));
}

// Adds the full chunk size to the data clients in state 1. An entry whose record TakeRecord has
// already taken has no userData and is passed over.
void CTcpServer::CountSent(DWORD count) {
    ListLock lock(*this);
    for (const LumicUtilities::SocketEntry& entry : m_clients)
        if (entry.state == 1 && entry.userData)
            static_cast<tClientInfo*>(entry.userData)->sent += count;
}

void CTcpServer::SetLinesForClients(bool on) {
    EscapeCommFunction(m_serialPort.m_hPort, on ? SETDTR : CLRDTR);
    EscapeCommFunction(m_serialPort.m_hPort, on ? SETRTS : CLRRTS);
}

// On success the list entry holds the record until TakeRecord detaches it; on failure the record
// and the socket are both disposed of here, so the caller must not use the socket after false.
bool CTcpServer::RegisterClient(CSocketManager& manager, SOCKET s, const char* peer) {
    tClientInfo* record = new tClientInfo(peer, static_cast<int64_t>(std::time(nullptr)));
    if (manager.AddSocket(s, 0, record) >= 0)
        return true;
    // Not registered: nobody else would ever close the connection or free its record.
    delete record;
    CloseClient(s);
    return false;
}

// Clearing the pointer under the lock means that the counting methods can no longer find the
// record once the caller frees it. A second call for the same entry gives null, which delete
// accepts. With three entries, index 3 is out of range and gives null as well.
tClientInfo* CTcpServer::TakeRecord(CSocketManager& manager, int index) {
    ListLock lock(manager);
    if (index < 0 || static_cast<size_t>(index) >= manager.m_clients.size())
        return nullptr;
    LumicUtilities::SocketEntry& entry = manager.m_clients[static_cast<size_t>(index)];
    if (entry.state == 0)
        return nullptr;
    tClientInfo* record = static_cast<tClientInfo*>(entry.userData);
    entry.userData = nullptr;
    return record;
}

// The index is checked again under the lock because the list may have changed since the event was
// raised. Unlike TakeRecord, which takes any state but 0, this counts only in state 1.
void CTcpServer::CountReceived(CSocketManager& manager, int index, int length) {
    ListLock lock(manager);
    if (index < 0 || static_cast<size_t>(index) >= manager.m_clients.size())
        return;
    const LumicUtilities::SocketEntry& entry = manager.m_clients[static_cast<size_t>(index)];
    if (entry.state == 1 && entry.userData)
        static_cast<tClientInfo*>(entry.userData)->received += static_cast<uint64_t>(length);
}

// Handles the data listener's events. The meaning of value depends on the event: the new socket
// for Accepted, the number of bytes for DataReceived. The answer is true in every case, also after
// an exception.
bool CTcpServer::OnSocketEvent(int event, int index, INT_PTR value, int, const char* data) {
    try {
        switch (event) {
        case SocketEvent::AcceptQuery:
            break;
        case SocketEvent::Accepted:
            // The lines are raised only after the client is registered, so a connection that was
            // turned away does not touch them.
            if (RegisterClient(*this, static_cast<SOCKET>(value), data) && m_lineFollow)
                SetLinesForClients(true);
            break;
        case SocketEvent::Disconnected:
        case SocketEvent::ClosedByOwner: {
            tClientInfo* record;
            {
                // Held over both steps, so no client can join or leave between taking the record
                // and looking at the count. TakeRecord locks the same list again, so the lock has
                // to allow nesting. With two clients listed, one leaving keeps the lines up; with
                // one listed, they drop.
                ListLock lock(*this);
                record = TakeRecord(*this, index);
                // The leaving client is still listed; it goes right after this event.
                if (m_lineFollow && m_clients.size() <= 1)
                    SetLinesForClients(false);
            }
            // The record is out of the list by now, so it can be freed without the lock.
            delete record;
            break;
        }
        case SocketEvent::DataReceived: {
            // While the port is lost, client data goes nowhere: it is neither traced nor counted.
            if (m_readOnly || !PortTakesWrites(m_serialPort))
                break;
            const int length = static_cast<int>(value);
            PluginLogFormat(3, "[%s] Sending from TCP to COM (%d bytes) start", m_displayName.c_str(),
                            length);
            // A write that did not reach the port (lost since the look above) is not told as written.
            if (!m_serialPort.Write(data, static_cast<DWORD>(length)))
                break;
            m_spies.NotifySpies(this, reinterpret_cast<const unsigned char*>(data), length, 0, "From socket");
            PluginLogFormat(3, "[%s] Sending from TCP to COM (%d bytes) end", m_displayName.c_str(), length);
            CountReceived(*this, index, length);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // What was being handled is dropped and logged; the threads go on.
        LogCurrentException(m_displayName);
    }
    return true;
}

// The control listener passes its notices here too, so lines from both ports carry the same device
// name.
void CTcpServer::OnNotice(int level, const char* text) {
    PluginLog(level, FormatText("[%s] %s", m_displayName.c_str(), text));
}

// Uses a reader of its own, as this runs on a control connection's event while the serial thread
// works with another reader.
void CTcpServer::ApplyControlData(const char* data, int length) {
    CComPortReader reader(&m_serialPort, &m_stop);
    reader.ApplyLineCommands(reinterpret_cast<const BYTE*>(data), length);
}
