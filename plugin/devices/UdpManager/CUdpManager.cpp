/*
 * Carries data between one serial port and UDP: chunks read from the port go to the configured
 * remote hosts, and datagrams received on the local port are written to the serial port. Start
 * opens the port, the listening socket and one socket per host before it creates the threads, one
 * for each direction. Stop raises the stop flag, closes the listening socket to wake the receiver,
 * and joins both threads before it clears what they use.
 */
#include "plugin/devices/UdpManager/CUdpManager.h"

#include "plugin/CComPortReader.h"
#include "plugin/CPortRecovery.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/SettingsWhileRunning.h"
#include "plugin/WorkerGuard.h"
#include "plugin/devices/UdpManager/UdpSettingsText.h"
#include "plugin/devices/UdpManager/UdpSocket.h"

#include <fw/ports.h>
#include <cstring>
#include <fw/last_error.h>

namespace {

// Stop checks whether the threads have ended this often.
constexpr DWORD kStopPollMs = 10;

} // namespace

CUdpManager::tClient::tClient(const std::string& host, int port)
    : Host(host), Port(port), m_socket(INVALID_SOCKET), m_address{} {}

CUdpManager::tClient::~tClient() {
    CloseSocket();
}

// Can be called repeatedly, as the handle is marked invalid after closing; a new start, a failed
// start and the destructor all rely on that.
void CUdpManager::tClient::CloseSocket() {
    if (m_socket == INVALID_SOCKET)
        return;
    // A clean-up: the shutdown of a socket that never connected fails, and must not hide why the
    // start failed.
    fw::KeepLastError keep;
    shutdown(m_socket, SD_BOTH);
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
}

CUdpManager::CUdpManager()
    : m_listenSocket(INVALID_SOCKET), m_localAddress{}, m_addressLength(0), m_serialPortNumber(-1),
      m_localPort(0), m_stop(false), m_running(false) {}

CUdpManager::~CUdpManager() {
    if (m_running)
        Stop();
    CloseUdpSocket(m_listenSocket);
}

bool CUdpManager::SetSettings(const char* settings) {
    if (RefuseSettingsWhileRunning(m_running, m_displayName))
        return false;
    const std::string text = settings ? settings : "";
    m_remoteHosts.clear();
    // The callback adds one client per host read. Its name is not resolved here but at Start.
    const bool read = ReadUdpSettings(text, m_localPort, m_serialPortNumber, m_serialSettings,
                                      [this](const std::string& host, int port) {
                                          m_remoteHosts.push_back(ClientPtr(new tClient(host, port)));
                                      });
    if (!read)
        return false;
    // Serial port 3 and local port 5000 give "UdpManager: COM3 => UDP:5000".
    m_displayName = FormatText("UdpManager: COM%d => UDP:%d", m_serialPortNumber, m_localPort);
    m_settings = text;
    PluginLog(3, "Settings applied");
    return true;
}

bool CUdpManager::Start() {
    const char* name = m_displayName.c_str();
    // A running device holds its port, which cannot be opened twice; nothing else is touched.
    if (m_running) {
        PluginLog(1, FormatText("[%s] COM port initialization failed", name));
        return false;
    }
    m_serialSettings.PortName = FormatText("COM%d", m_serialPortNumber);
    if (!m_serialPort.Open(m_serialSettings)) {
        PluginLog(1, FormatText("[%s] COM port initialization failed", name));
        return false;
    }
    PluginLog(3, "Opening listening port");
    // A local port of 0 makes the device send only: there is neither a listening socket nor a
    // server thread.
    if (m_localPort != 0) {
        m_addressLength = sizeof m_localAddress;
        const SOCKET s = BindUdpSocket(m_localAddress, m_localPort);
        if (s == INVALID_SOCKET) {
            AbandonStart();
            PluginLog(1, FormatText("[%s] Cannot listen port %d", name, m_localPort));
            return false;
        }
        m_listenSocket = s;
    }
    PluginLog(3, "Opening client connections");
    if (!OpenClientConnections()) {
        AbandonStart();
        return false;
    }
    m_stop = false;
    // The port thread walks this list without a lock, so it is filled before the thread starts and
    // cleared only after the thread is joined.
    m_sendingTo = m_remoteHosts;
    m_running = true;
    PluginLog(3, "Creating thread1");
    m_comPortThread.Start(ComPortThreadEntry, this);
    if (m_localPort != 0) {
        PluginLog(3, "Creating thread2");
        m_serverThread.Start(ServerThreadEntry, this);
    }
    PluginLog(2, FormatText("[%s] Initialization...OK", name));
    return true;
}

// One host that gets no socket or does not resolve fails the whole start; the caller then closes
// what was opened for the hosts before it.
bool CUdpManager::OpenClientConnections() {
    const char* name = m_displayName.c_str();
    for (const ClientPtr& client : m_remoteHosts) {
        PluginLog(3, "Opening client connection");
        // A client keeps its socket over a Stop, so the handle of an earlier run is closed before
        // it is overwritten.
        client->CloseSocket();
        client->m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (client->m_socket == INVALID_SOCKET) {
            PluginLog(1, FormatText("[%s] Cannot create socket", name));
            return false;
        }
        std::memset(&client->m_address, 0, sizeof client->m_address);
        client->m_address.sin_family = AF_INET;
        client->m_address.sin_port = htons(LowPortBits(client->Port));
        const hostent* resolved = gethostbyname(client->Host.c_str());
        if (!resolved || !resolved->h_addr_list || !resolved->h_addr_list[0]) {
            client->CloseSocket();
            PluginLog(1, FormatText("[%s] Cannot resolve name %s", name, client->Host.c_str()));
            return false;
        }
        // Takes the first IPv4 address found. It is copied at once because the result of
        // gethostbyname lies in storage that the next lookup on this thread reuses.
        std::memcpy(&client->m_address.sin_addr, resolved->h_addr_list[0], sizeof client->m_address.sin_addr);
    }
    return true;
}

void CUdpManager::AbandonStart() {
    // The callers may log after this returns, so the closing calls must not replace the error code
    // of the step that failed.
    fw::KeepLastError keep;
    CloseUdpSocket(m_listenSocket);
    for (const ClientPtr& client : m_remoteHosts)
        client->CloseSocket();
    m_serialPort.Close();
}

bool CUdpManager::Stop() {
    if (m_comPortThread.IsStarted() || m_serverThread.IsStarted()) {
        // Raised before the socket is closed: the woken receive returns an error and the loop goes
        // round, and only this flag makes it end there.
        m_stop = true;
        fw_EndIdlePauses(m_serialPort.m_hPort);
        // Wakes first what the threads may wait on for ever: a receive that waits for a datagram, then
        // a write to a port whose far end does not read.
        CloseUdpSocket(m_listenSocket);
        WaitWakingWrites([this] { return m_comPortThread.IsRunning() || m_serverThread.IsRunning(); },
                         {&m_portWrite}, kStopPollMs);
        // By now neither thread is running, so the joins do not wait on a blocked receive or
        // write.
        m_comPortThread.Join();
        m_serverThread.Join();
        m_stop = false;
    }
    m_sendingTo.clear();
    m_running = false;
    if (m_serialPortNumber == -1)
        return true;
    m_serialPort.Close();
    return true;
}

unsigned __stdcall CUdpManager::ComPortThreadEntry(void* device) {
    CUdpManager* self = static_cast<CUdpManager*>(device);
    RunWorker(
        self->m_displayName, [self] { self->ComPortThread(); }, [self] { return self->m_stop.load(); });
    return 0;
}

unsigned __stdcall CUdpManager::ServerThreadEntry(void* device) {
    CUdpManager* self = static_cast<CUdpManager*>(device);
    RunWorker(
        self->m_displayName, [self] { self->ServerThread(); }, [self] { return self->m_stop.load(); });
    return 0;
}

// Sends each chunk as one datagram to each host and tells the spies once per host: 100 bytes with
// three hosts make three datagrams and three notices. Without hosts the chunk is read and dropped.
void CUdpManager::ComPortThread() {
    CComPortReader reader(&m_serialPort, &m_stop, m_displayName);
    while (!m_stop.load()) {
        if (!reader.ReadComPort() || reader.m_count == 0)
            continue;
        const int n = static_cast<int>(reader.m_count);
        const char* data = reinterpret_cast<const char*>(reader.m_buffer.data());
        PluginLog(3, "COM port thread: got data from COM port");
        for (const ClientPtr& client : m_sendingTo) {
            sendto(client->m_socket, data, n, 0, reinterpret_cast<const sockaddr*>(&client->m_address),
                   sizeof client->m_address);
            m_spies.NotifySpies(this, reader.m_buffer.data(), n, 0, "From COM port");
        }
        PluginLog(3, "COM port thread: continue execution");
    }
    // Stop and the server thread close this socket as well, so the call has to cope with one that
    // is already closed.
    CloseUdpSocket(m_listenSocket);
}

void CUdpManager::ServerThread() {
    // Room for the largest datagram, so none is cut short and lost.
    std::vector<char> buffer(kDatagramBufferSize);
    while (!m_stop.load()) {
        // The sender's address is not needed, hence the two null pointers.
        const int n = recvfrom(m_listenSocket.load(), buffer.data(), static_cast<int>(buffer.size()), 0,
                               nullptr, nullptr);
        // While the port is lost, the datagram goes nowhere: it is neither traced nor reported.
        if (n <= 0 || !PortTakesWrites(m_serialPort))
            continue;
        PluginLog(3, "ServerThread: Sending data to COM port");
        // A write that did not reach the port (lost since the look above) is not reported.
        if (!m_portWrite.Write(m_serialPort, buffer.data(), static_cast<DWORD>(n)))
            continue;
        m_spies.NotifySpies(this, reinterpret_cast<const unsigned char*>(buffer.data()), n, 1, "From UDP");
    }
    PluginLog(3, "ServerThread: exiting");
    CloseUdpSocket(m_listenSocket);
}
