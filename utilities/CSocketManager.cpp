#include "utilities/CSocketManager.h"

#include "utilities/SocketOutput.h"

#include <fw/last_error.h>
#include <process.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace LumicUtilities {

namespace {

// Without a wake socket nothing tells the receive thread of a new client or a close: it looks again
// this often.
constexpr int kReceiveWaitMs = 1000;
constexpr int kIdleWaitMs = 100;
// A failing accept (no descriptors left) is tried again after this pause, not at once.
constexpr DWORD kAcceptRetryPauseMs = 100;

// A clean-up: the last error stays that of the call that failed before it (a shutdown of a socket
// that never connected fails).
void CloseSocket(SOCKET s) {
    if (s == INVALID_SOCKET)
        return;
    const int error = WSAGetLastError();
    shutdown(s, SD_SEND);
    closesocket(s);
    WSASetLastError(error);
}

sockaddr_in Ipv4Address(uint32_t address, unsigned short port) {
    sockaddr_in result;
    std::memset(&result, 0, sizeof(result));
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = address;
    return result;
}

} // namespace

CSocketManager::CSocketManager()
    : m_stopFlag(false), m_listenSocket(INVALID_SOCKET), m_receiveThread(nullptr), m_acceptThread(nullptr),
      m_receiveThreadId(0), m_acceptThreadId(0) {
    InitializeCriticalSection(&m_listLock);
}

CSocketManager::~CSocketManager() {
    // Threads must not outlive the object they run on.
    if (!m_clients.empty() || ThreadsRunning())
        CloseAll();
    DeleteCriticalSection(&m_listLock);
}

bool CSocketManager::OnSocketEvent(int, int, INT_PTR, int, const char*) {
    return true;
}

SOCKET CSocketManager::CreateListenSocket(unsigned short port, const char* localAddress) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    sockaddr_in address = Ipv4Address(
        (localAddress && *localAddress) ? static_cast<uint32_t>(inet_addr(localAddress)) : htonl(INADDR_ANY),
        port);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 5) != 0) {
        CloseSocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

bool CSocketManager::ReapThread(HANDLE& thread, const std::atomic<DWORD>& threadId, bool wait) {
    if (!thread)
        return true;
    // A thread never waits for itself; its owner reaps it later.
    if (threadId.load() == GetCurrentThreadId())
        return false;
    if (WaitForSingleObject(thread, wait ? INFINITE : 0) != WAIT_OBJECT_0)
        return false;
    CloseHandle(thread);
    thread = nullptr;
    return true;
}

bool CSocketManager::ThreadsRunning() const {
    return m_acceptThread || m_receiveThread || !m_sendThreads.empty();
}

bool CSocketManager::StartAccept(SOCKET listenSocket) {
    if (!ReapThread(m_acceptThread, m_acceptThreadId, false))
        return false;
    m_listenSocket.store(listenSocket);
    unsigned id = 0;
    m_acceptThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, AcceptThreadEntry, this, 0, &id));
    m_acceptThreadId.store(id);
    return m_acceptThread != nullptr;
}

bool CSocketManager::StartReceive() {
    if (!ReapThread(m_receiveThread, m_receiveThreadId, false))
        return false;
    m_receiverWake.Open();
    unsigned id = 0;
    m_receiveThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ReceiveThreadEntry, this, 0, &id));
    m_receiveThreadId.store(id);
    return m_receiveThread != nullptr;
}

int CSocketManager::AddSocket(SOCKET s, int, void* userData) {
    if (s == INVALID_SOCKET)
        return -1;
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0)
        return -1;
    DWORD timeout = kSendTimeoutMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    int index;
    try {
        std::shared_ptr<SocketOutput> output = TrackOutput(s);
        try {
            ListLock lock(*this);
            m_clients.push_back(SocketEntry{s, 1, userData, output});
            index = static_cast<int>(m_clients.size()) - 1;
        } catch (const std::bad_alloc&) {
            ForgetOutput(output);
            return -1;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The receive thread starts watching the new client now, not at its next time-out.
    m_receiverWake.Wake();
    return index;
}

bool CSocketManager::Notify(int event, int index, INT_PTR value, const char* data) {
    try {
        return OnSocketEvent(event, index, value, 0, data);
    } catch (...) {
        return false;
    }
}

void CSocketManager::OnNotice(int, const char*) {}

void CSocketManager::Notice(int level, const std::string& text) {
    try {
        OnNotice(level, text.c_str());
    } catch (...) {
        // A line that cannot be logged changes nothing here.
    }
}

void CSocketManager::RunThread(void (CSocketManager::*loop)()) {
    // Nothing the loop throws (a failed allocation) ends the process: the thread pauses and goes on.
    while (!m_stopFlag.load()) {
        try {
            (this->*loop)();
            return;
        } catch (...) {
            Sleep(kIdleWaitMs);
        }
    }
}

unsigned __stdcall CSocketManager::AcceptThreadEntry(void* manager) {
    static_cast<CSocketManager*>(manager)->RunThread(&CSocketManager::AcceptThread);
    return 0;
}

unsigned __stdcall CSocketManager::ReceiveThreadEntry(void* manager) {
    static_cast<CSocketManager*>(manager)->RunThread(&CSocketManager::ReceiveThread);
    return 0;
}

void CSocketManager::AcceptThread() {
    // One line when accepting starts failing (no descriptors left) and one when it works again.
    bool failing = false;
    while (!m_stopFlag.load()) {
        sockaddr_in peer;
        std::memset(&peer, 0, sizeof(peer));
        int length = sizeof(peer);
        SOCKET client = accept(m_listenSocket.load(), reinterpret_cast<sockaddr*>(&peer), &length);
        if (client == INVALID_SOCKET) {
            const DWORD error = static_cast<DWORD>(WSAGetLastError());
            if (m_stopFlag.load())
                continue;
            if (!failing)
                Notice(1, "cannot accept: " + fw_ErrorText(error));
            failing = true;
            Sleep(kAcceptRetryPauseMs);
            continue;
        }
        if (failing)
            Notice(2, "accepting connections again");
        failing = false;
        char text[1024];
        std::strncpy(text, inet_ntoa(peer.sin_addr), sizeof(text) - 1);
        text[sizeof(text) - 1] = '\0';
        const INT_PTR value = static_cast<INT_PTR>(client);
        if (Notify(SocketEvent::AcceptQuery, -1, value, text))
            Notify(SocketEvent::Accepted, -1, value, text);
        else
            CloseSocket(client);
    }
}

void CSocketManager::ReceiveThread() {
    // One receive buffer for the thread's whole life.
    std::vector<char> buffer(kReceiveChunk + 2);
    std::vector<WSAPOLLFD> watched;
    while (!m_stopFlag.load()) {
        watched.clear();
        const SOCKET wake = m_receiverWake.Socket();
        if (wake != INVALID_SOCKET)
            watched.push_back(WSAPOLLFD{wake, POLLRDNORM, 0});
        const size_t first = watched.size();
        {
            ListLock lock(*this);
            for (const SocketEntry& entry : m_clients)
                if (entry.socket != INVALID_SOCKET)
                    watched.push_back(WSAPOLLFD{entry.socket, POLLRDNORM, 0});
        }
        if (watched.size() == first && wake == INVALID_SOCKET) {
            Sleep(kIdleWaitMs);
            continue;
        }
        // Every client is watched, however many there are. A new client, a client let go by the send
        // side and a close all wake the thread, so with its wake socket it waits for nothing else.
        const int timeout = wake != INVALID_SOCKET ? -1 : kReceiveWaitMs;
        int ready = WSAPoll(watched.data(), static_cast<ULONG>(watched.size()), timeout);
        if (ready == SOCKET_ERROR)
            Sleep(kIdleWaitMs);
        if (ready <= 0 || m_stopFlag.load())
            continue;
        if (first > 0 && watched[0].revents)
            m_receiverWake.Drain();
        bool clientReady = false;
        for (size_t i = first; i < watched.size(); ++i)
            clientReady = clientReady || watched[i].revents != 0;
        if (clientReady)
            DrainClients(buffer);
    }
}

void CSocketManager::DrainClients(std::vector<char>& buffer) {
    size_t count;
    {
        ListLock lock(*this);
        count = m_clients.size();
    }
    for (size_t i = 0; i < count && !m_stopFlag.load();) {
        SOCKET s;
        {
            ListLock lock(*this);
            if (i >= m_clients.size())
                return;
            s = m_clients[i].socket;
        }
        int n = s == INVALID_SOCKET ? 0 : recv(s, buffer.data(), kReceiveChunk, 0);
        if (n > 0) {
            Notify(SocketEvent::DataReceived, static_cast<int>(i), n, buffer.data());
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            ++i;
            continue;
        }
        // Off the list before it is closed, so nothing more is sent on it.
        std::shared_ptr<SocketOutput> output;
        {
            ListLock lock(*this);
            if (i >= m_clients.size())
                return;
            m_clients[i].socket = INVALID_SOCKET;
            output = m_clients[i].output;
        }
        ForgetOutput(output);
        closesocket(s);
        Notify(SocketEvent::Disconnected, static_cast<int>(i), 0, nullptr);
        {
            ListLock lock(*this);
            if (i >= m_clients.size())
                return;
            m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
        }
        --count;
    }
}

std::vector<SOCKET> CSocketManager::ClientSockets() {
    std::vector<SOCKET> sockets;
    ListLock lock(*this);
    for (const SocketEntry& entry : m_clients)
        if (entry.socket != INVALID_SOCKET)
            sockets.push_back(entry.socket);
    return sockets;
}

void CSocketManager::CloseAll() {
    // First, so a send that waits for a client gives up at once; what is still waiting to go out is
    // cut off, and the clients it was for are closed below.
    m_stopFlag.store(true);
    EndSendThreads();
    // Closing the listening socket ends the blocked accept; the datagram ends the receive thread's wait.
    SOCKET listening = m_listenSocket.exchange(INVALID_SOCKET);
    CloseSocket(listening);
    m_receiverWake.Wake();
    ReapThread(m_acceptThread, m_acceptThreadId, true);
    ReapThread(m_receiveThread, m_receiveThreadId, true);
    if (!m_receiveThread)
        m_receiverWake.Close();
    size_t count;
    {
        ListLock lock(*this);
        count = m_clients.size();
    }
    for (size_t i = 0; i < count; ++i) {
        Notify(SocketEvent::ClosedByOwner, static_cast<int>(i), 0, nullptr);
        SOCKET s = INVALID_SOCKET;
        std::shared_ptr<SocketOutput> output;
        {
            ListLock lock(*this);
            if (i < m_clients.size()) {
                s = m_clients[i].socket;
                m_clients[i].socket = INVALID_SOCKET;
                output = m_clients[i].output;
            }
        }
        ForgetOutput(output);
        CloseSocket(s);
    }
    ListLock lock(*this);
    m_clients.clear();
}

} // namespace LumicUtilities
