#include "plugin/devices/SimpleUdpManager/CSimpleUdpManager.h"

#include "plugin/PluginHost.h"
#include "plugin/SettingsWhileRunning.h"
#include "plugin/WorkerGuard.h"
#include "plugin/devices/UdpManager/UdpSettingsText.h"
#include "plugin/devices/UdpManager/UdpSocket.h"

#include <vector>

namespace {

// The most one read of the port's answer takes.
constexpr DWORD kAnswerSize = 1024;
// A lost port is tried again this often, requests or not.
constexpr DWORD kRetryWaitMs = 1000;

} // namespace

CSimpleUdpManager::CSimpleUdpManager()
    : m_socket(INVALID_SOCKET), m_peerAddress{}, m_addressLength(0), m_serialPortNumber(-1), m_localPort(0),
      m_stop(false), m_threadPort(INVALID_HANDLE_VALUE), m_running(false) {}

CSimpleUdpManager::~CSimpleUdpManager() {
    if (m_running)
        Stop();
    CloseUdpSocket(m_socket);
}

bool CSimpleUdpManager::SetSettings(const char* settings) {
    if (RefuseSettingsWhileRunning(m_running, m_displayName))
        return false;
    const std::string text = settings ? settings : "";
    // The host list is only checked: this device answers whoever asks.
    if (!ReadUdpSettings(text, m_localPort, m_serialPortNumber, m_serialSettings,
                         [](const std::string&, int) {}))
        return false;
    m_displayName = FormatText("SimpleUdpManager: COM%d => UDP:%d", m_serialPortNumber, m_localPort);
    m_settings = text;
    return true;
}

bool CSimpleUdpManager::Start() {
    const char* name = m_displayName.c_str();
    // A running device holds its port, which cannot be opened twice; nothing else is touched.
    if (m_running) {
        PluginLog(1, FormatText(TranslateFormat("[%s] COM port initialization failed"), name));
        return false;
    }
    m_serialSettings.PortName = FormatText("COM%d", m_serialPortNumber);
    if (!m_serialPort.Open(m_serialSettings)) {
        PluginLog(1, FormatText(TranslateFormat("[%s] COM port initialization failed"), name));
        return false;
    }
    if (m_localPort != 0) {
        m_addressLength = sizeof m_peerAddress;
        const SOCKET s = BindUdpSocket(m_peerAddress, m_localPort);
        if (s == INVALID_SOCKET) {
            // Nothing stays open after a failed start.
            m_serialPort.Close();
            PluginLog(1, FormatText(TranslateFormat("[%s] Cannot listen port %d"), name, m_localPort));
            return false;
        }
        m_socket = s;
        m_stop = false;
        m_threadName = m_displayName;
        m_threadPort = m_serialPort.m_hPort;
        m_thread.Start(ServerThreadEntry, this);
    }
    m_running = true;
    PluginLog(2, FormatText(TranslateFormat("[%s] Initialization...OK"), name));
    return true;
}

bool CSimpleUdpManager::Stop() {
    if (m_thread.IsStarted()) {
        m_stop = true;
        // Ends a receive that waits for a request.
        CloseUdpSocket(m_socket);
        // Ends a read that waits for an answer: with time-outs that set no total limit it would wait
        // for the serial device for ever. The thread's later calls on the closed handle fail harmlessly.
        m_serialPort.Close();
        m_thread.Join();
        m_stop = false;
    }
    m_running = false;
    if (m_serialPortNumber == -1)
        return true;
    m_serialPort.Close();
    return true;
}

unsigned __stdcall CSimpleUdpManager::ServerThreadEntry(void* device) {
    CSimpleUdpManager* self = static_cast<CSimpleUdpManager*>(device);
    RunWorker(
        self->m_displayName, [self] { self->ServerThread(); }, [self] { return self->m_stop.load(); });
    return 0;
}

void CSimpleUdpManager::ServerThread() {
    // Room for the largest datagram, so no request is cut short and lost.
    std::vector<char> buffer(kDatagramBufferSize);
    const char* name = m_threadName.c_str();
    CPortRecovery recovery(m_serialPort, m_threadName);
    while (!m_stop.load()) {
        if (recovery.IsLost() && !WaitForRequest(kRetryWaitMs)) {
            PortReady(recovery);
            continue;
        }
        m_addressLength = sizeof m_peerAddress;
        const int n = recvfrom(m_socket.load(), buffer.data(), static_cast<int>(buffer.size()), 0,
                               reinterpret_cast<sockaddr*>(&m_peerAddress), &m_addressLength);
        PluginLogFormat(3, "[%s] recvfrom: recvd %d bytes", name, n);
        if (n > 0)
            Serve(recovery, buffer.data(), n);
    }
    CloseUdpSocket(m_socket);
}

void CSimpleUdpManager::Serve(CPortRecovery& recovery, char* buffer, int length) {
    const char* name = m_threadName.c_str();
    // While the port is lost, the request goes nowhere: it is not reported as written.
    if (!PortReady(recovery))
        return;
    DWORD written = 0;
    EnterCriticalSection(&m_serialPort.m_writeLock);
    const BOOL wrote = WriteFile(m_threadPort, buffer, static_cast<DWORD>(length), &written, nullptr);
    LeaveCriticalSection(&m_serialPort.m_writeLock);
    // A request that did not reach the port is not reported, and no answer is waited for.
    if (!wrote || written != static_cast<DWORD>(length)) {
        CheckPort(recovery);
        return;
    }
    m_spies.NotifySpies(this, reinterpret_cast<const unsigned char*>(buffer), length, 0, "");
    DWORD read = 0;
    if (!ReadFile(m_threadPort, buffer, kAnswerSize, &read, nullptr)) {
        CheckPort(recovery);
        return;
    }
    const int m = static_cast<int>(read);
    PluginLogFormat(3, "[%s] comPort.Read(): recvd %d bytes", name, m);
    if (m <= 0)
        return;
    const int sent = sendto(m_socket.load(), buffer, m, 0, reinterpret_cast<const sockaddr*>(&m_peerAddress),
                            m_addressLength);
    PluginLogFormat(3, "[%s] sendto: sent %d bytes", name, sent);
}

bool CSimpleUdpManager::PortReady(CPortRecovery& recovery) {
    if (recovery.IsLost() && !m_stop.load() && recovery.Retry())
        m_threadPort = m_serialPort.m_hPort;
    // A port reopened just as Stop closed it is not read: Stop waits for this thread.
    return !recovery.IsLost() && !m_stop.load();
}

void CSimpleUdpManager::CheckPort(CPortRecovery& recovery) {
    // Stop closes the port to end a read; that is no loss.
    if (m_stop.load())
        return;
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(m_threadPort, &errors, &status))
        return;
    recovery.Reopen(GetLastError());
    m_threadPort = m_serialPort.m_hPort;
}

bool CSimpleUdpManager::WaitForRequest(DWORD milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_socket.load(), &readable);
    timeval timeout{static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000 * 1000)};
    // A closed socket answers at once; recvfrom then fails and the loop sees the stop flag.
    return select(0, &readable, nullptr, nullptr, &timeout) != 0;
}
