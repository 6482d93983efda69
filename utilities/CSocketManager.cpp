#include "utilities/CSocketManager.h"

#include <process.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace LumicUtilities {

namespace {

constexpr int kReceiveWaitMs = 1000;
constexpr int kIdleWaitMs = 100;
// A failing accept (no descriptors left) is tried again after this pause, not at once.
constexpr DWORD kAcceptRetryPauseMs = 100;
constexpr int kSendSliceMs = 100;
// SendToAll sends on the calling thread to at most this many clients.
constexpr long kCallerSendClients = 4;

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

uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace

CSocketManager::CSocketManager()
    : m_stopFlag(false), m_listenSocket(INVALID_SOCKET), m_receiveThread(nullptr), m_acceptThread(nullptr),
      m_receiveThreadId(0), m_acceptThreadId(0), m_wakeSocket(INVALID_SOCKET), m_wakeAddress() {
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
    return m_acceptThread || m_receiveThread || m_sendThread;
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
    OpenWakeSocket();
    unsigned id = 0;
    m_receiveThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ReceiveThreadEntry, this, 0, &id));
    m_receiveThreadId.store(id);
    return m_receiveThread != nullptr;
}

bool CSocketManager::OpenWakeSocket() {
    if (m_wakeSocket.load() != INVALID_SOCKET)
        return true;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in address = Ipv4Address(htonl(INADDR_LOOPBACK), 0);
    int length = sizeof(address);
    u_long nonBlocking = 1;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&m_wakeAddress), &length) != 0 ||
        ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return false;
    }
    m_wakeSocket.store(s);
    return true;
}

void CSocketManager::WakeReceiver() {
    SOCKET s = m_wakeSocket.load();
    if (s != INVALID_SOCKET)
        sendto(s, "w", 1, 0, reinterpret_cast<const sockaddr*>(&m_wakeAddress), sizeof(m_wakeAddress));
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
        ListLock lock(*this);
        m_clients.push_back(SocketEntry{s, 1, userData});
        index = static_cast<int>(m_clients.size()) - 1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The receive thread starts watching the new client now, not at its next time-out.
    WakeReceiver();
    return index;
}

bool CSocketManager::Notify(int event, int index, INT_PTR value, const char* data) {
    try {
        return OnSocketEvent(event, index, value, 0, data);
    } catch (...) {
        return false;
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
    while (!m_stopFlag.load()) {
        sockaddr_in peer;
        std::memset(&peer, 0, sizeof(peer));
        int length = sizeof(peer);
        SOCKET client = accept(m_listenSocket.load(), reinterpret_cast<sockaddr*>(&peer), &length);
        if (client == INVALID_SOCKET) {
            if (!m_stopFlag.load())
                Sleep(kAcceptRetryPauseMs);
            continue;
        }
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
        const SOCKET wake = m_wakeSocket.load();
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
        // Every client is watched, however many there are.
        int ready = WSAPoll(watched.data(), static_cast<ULONG>(watched.size()), kReceiveWaitMs);
        if (ready == SOCKET_ERROR)
            Sleep(kIdleWaitMs);
        if (ready <= 0 || m_stopFlag.load())
            continue;
        if (first > 0 && watched[0].revents) {
            char drain[16];
            while (recv(wake, drain, sizeof(drain), 0) > 0) {
            }
        }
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
        {
            ListLock lock(*this);
            if (i >= m_clients.size())
                return;
            m_clients[i].socket = INVALID_SOCKET;
        }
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

void CSocketManager::SendToAll(const void* data, int length) {
    Send(nullptr, data, length, true);
}

void CSocketManager::SendTo(const std::vector<SOCKET>& sockets, const void* data, int length) {
    Send(&sockets, data, length, false);
}

void CSocketManager::TakeSendTurn() {
    std::unique_lock<std::mutex> lock(m_outgoingMutex);
    m_outgoingDone.wait(lock, [this] { return !m_sending; });
    m_sending = true;
}

void CSocketManager::GiveUpSendTurn() {
    std::lock_guard<std::mutex> lock(m_outgoingMutex);
    m_sending = false;
    m_outgoingDone.notify_all();
}

void CSocketManager::Send(const std::vector<SOCKET>* sockets, const void* data, int length, bool handOver) {
    if (!data || length <= 0)
        return;
    // A client that takes the whole buffer at once has it before the call returns, and no thread is
    // woken for it. The turn first waits for the rest of the buffer before, so no client gets this one
    // ahead of it: the owner reads its next chunk while that rest goes out, and is held up by a stalled
    // client one send time-out at most.
    TakeSendTurn();
    struct Turn {
        CSocketManager& manager;
        bool handedOver = false;
        ~Turn() {
            if (!handedOver)
                manager.GiveUpSendTurn();
        }
    } turn{*this};
    // Once stopping has begun nothing new goes out, so a client cut short of the last buffer keeps a
    // stream without a gap.
    if (m_stopFlag.load())
        return;
    const char* bytes = static_cast<const char*>(data);
    if (!StartBuffer(sockets, bytes, length, handOver))
        return;
    if (handOver && HandOver(bytes, length)) {
        turn.handedOver = true;
        return;
    }
    SendPending(bytes, length);
}

bool CSocketManager::StartBuffer(const std::vector<SOCKET>* sockets, const char* bytes, int length,
                                 bool handOver) {
    bool left = false;
    ListLock lock(*this);
    const uint64_t now = NowMs();
    for (SocketEntry& entry : m_clients) {
        const bool wanted = !entry.cutShort && (!sockets || std::find(sockets->begin(), sockets->end(),
                                                                      entry.socket) != sockets->end());
        entry.sent = wanted ? 0 : SocketEntry::kNothingPending;
        entry.lastProgress = now;
    }
    // Only a few clients are sent to on the calling thread: for more, the sends cost the caller more than
    // the hand-over, and the send thread fans the buffer out while the caller reads its next one.
    const bool sendHere =
        !handOver || std::count_if(m_clients.begin(), m_clients.end(),
                                   [](const SocketEntry& e) { return e.sent == 0; }) <= kCallerSendClients;
    for (SocketEntry& entry : m_clients)
        if (entry.sent == 0 && (!sendHere || Push(entry, bytes, length, now)))
            left = true;
    return left;
}

bool CSocketManager::HandOver(const char* bytes, int length) {
    if (!m_sendThread && !StartSendThread())
        return false;
    // Only what some client has still to take is copied; the marks then count from there.
    int from = length;
    {
        ListLock lock(*this);
        for (const SocketEntry& entry : m_clients)
            from = std::min(from, entry.sent);
    }
    try {
        m_outgoing.assign(bytes + from, bytes + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    {
        ListLock lock(*this);
        for (SocketEntry& entry : m_clients)
            if (entry.sent < length)
                entry.sent -= from;
    }
    std::lock_guard<std::mutex> lock(m_outgoingMutex);
    m_outgoingPending = true;
    m_outgoingReady.notify_one();
    return true;
}

bool CSocketManager::StartSendThread() {
    m_sendThreadExit = false;
    m_sendThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SendThreadEntry, this, 0, nullptr));
    return m_sendThread != nullptr;
}

unsigned __stdcall CSocketManager::SendThreadEntry(void* manager) {
    static_cast<CSocketManager*>(manager)->SendThread();
    return 0;
}

void CSocketManager::SendThread() {
    std::unique_lock<std::mutex> lock(m_outgoingMutex);
    for (;;) {
        m_outgoingReady.wait(lock, [this] { return m_outgoingPending || m_sendThreadExit; });
        if (!m_outgoingPending)
            return;
        // The turn is this thread's until the rest of the buffer has gone out.
        lock.unlock();
        const int length = static_cast<int>(m_outgoing.size());
        try {
            SendPending(m_outgoing.data(), length);
        } catch (...) {
            // A failed allocation: the clients still waiting lose the rest, and so everything after it.
            CutShort(length);
        }
        lock.lock();
        m_outgoingPending = false;
        m_sending = false;
        m_outgoingDone.notify_all();
    }
}

void CSocketManager::EndSendThread() {
    // What was handed over still goes out whole (a stalled client ends it within the send time-out, a
    // set stop flag at once). The turn keeps callers from starting another send thread meanwhile.
    TakeSendTurn();
    HANDLE thread = m_sendThread;
    m_sendThread = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_outgoingMutex);
        m_sendThreadExit = true;
        m_outgoingReady.notify_one();
    }
    if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    GiveUpSendTurn();
}

bool CSocketManager::Push(SocketEntry& entry, const char* bytes, int length, uint64_t now) {
    while (entry.sent < length && entry.socket != INVALID_SOCKET) {
        const int n = send(entry.socket, bytes + entry.sent, length - entry.sent, 0);
        if (n > 0) {
            entry.sent += n;
            entry.lastProgress = now;
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            if (now - entry.lastProgress < kSendTimeoutMs)
                return true;
            // Its connection is ended: the receive thread sees that, closes it and reports Disconnected.
            shutdown(entry.socket, SD_BOTH);
            m_dropped = true;
        }
        break; // gone: the receive thread reports it
    }
    entry.sent = SocketEntry::kNothingPending;
    return false;
}

void CSocketManager::CutShort(int length) {
    ListLock lock(*this);
    for (SocketEntry& entry : m_clients)
        if (entry.sent < length) {
            entry.cutShort = true;
            entry.sent = SocketEntry::kNothingPending;
        }
}

void CSocketManager::SendPending(const char* bytes, int length) {
    // Every client takes what it can without blocking; the slow ones are then waited for together. The
    // time-out counts from each client's last progress: one that keeps reading gets the whole buffer,
    // however slowly; one that takes nothing for the time-out is disconnected rather than left with a
    // gap in its stream, and holds up the others only that once. A client registered meanwhile waits
    // for the next buffer. Nothing is allocated once the poll set has grown to the number of clients.
    for (;;) {
        m_waiting.clear();
        m_dropped = false;
        uint64_t firstDeadline = UINT64_MAX;
        {
            ListLock lock(*this);
            const uint64_t now = NowMs();
            for (SocketEntry& entry : m_clients) {
                if (entry.sent >= length || !Push(entry, bytes, length, now))
                    continue;
                m_waiting.push_back(WSAPOLLFD{entry.socket, POLLWRNORM, 0});
                firstDeadline = std::min<uint64_t>(firstDeadline, entry.lastProgress + kSendTimeoutMs);
            }
        }
        if (m_dropped)
            WakeReceiver();
        if (m_waiting.empty())
            return;
        // A stop cuts the buffer short for the clients still taking it.
        if (m_stopFlag.load()) {
            CutShort(length);
            return;
        }
        // Waited for in slices, so that a closing manager does not wait for a stalled client.
        const uint64_t now = NowMs();
        const uint64_t untilDeadline = firstDeadline > now ? firstDeadline - now : 0;
        const int wait = static_cast<int>(std::min<uint64_t>(untilDeadline, kSendSliceMs));
        // A client closed during the wait (it left) ends only its own share: the next pass passes it by.
        // Nor does a failed wait cut the others short: the next pass tries them after the slice.
        if (WSAPoll(m_waiting.data(), static_cast<ULONG>(m_waiting.size()), wait) == SOCKET_ERROR &&
            WSAGetLastError() != WSAEINTR)
            Sleep(static_cast<DWORD>(wait));
    }
}

void CSocketManager::CloseAll() {
    EndSendThread();
    m_stopFlag.store(true);
    // Closing the listening socket ends the blocked accept; the datagram ends the receive thread's wait.
    SOCKET listening = m_listenSocket.exchange(INVALID_SOCKET);
    CloseSocket(listening);
    WakeReceiver();
    ReapThread(m_acceptThread, m_acceptThreadId, true);
    ReapThread(m_receiveThread, m_receiveThreadId, true);
    if (!m_receiveThread)
        closesocket(m_wakeSocket.exchange(INVALID_SOCKET));
    size_t count;
    {
        ListLock lock(*this);
        count = m_clients.size();
    }
    for (size_t i = 0; i < count; ++i) {
        Notify(SocketEvent::ClosedByOwner, static_cast<int>(i), 0, nullptr);
        SOCKET s = INVALID_SOCKET;
        {
            ListLock lock(*this);
            if (i < m_clients.size()) {
                s = m_clients[i].socket;
                m_clients[i].socket = INVALID_SOCKET;
            }
        }
        CloseSocket(s);
    }
    ListLock lock(*this);
    m_clients.clear();
}

} // namespace LumicUtilities
