#pragma once

#include <winsock2.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace LumicUtilities {

// The codes CSocketManager passes to OnSocketEvent.
struct SocketEvent {
    enum : int {
        AcceptQuery = 0,
        Accepted = 1,
        Disconnected = 2,
        DataReceived = 3,
        ClosedByOwner = 4,
    };
};

// One registered client.
struct SocketEntry {
    // INVALID_SOCKET once the connection is being closed, so nothing more is sent on it.
    SOCKET socket;
    int state;
    void* userData;
    // The manager's own: how much of the buffer going out this client has taken, and when (steady
    // milliseconds) it last took some.
    static constexpr int kNothingPending = INT_MAX;
    int sent = kNothingPending;
    uint64_t lastProgress = 0;
    // Its share of a buffer was cut short (a stop): nothing more goes to it, so its stream has no gap.
    bool cutShort = false;
};

// One listening TCP port: an accept thread takes connections, a receive thread reads every registered
// client, and both report through OnSocketEvent, which is always called without the list lock.
class CSocketManager {
public:
    CSocketManager();
    virtual ~CSocketManager();
    // `value` is wide enough for a SOCKET, which is pointer-sized here.
    virtual bool OnSocketEvent(int event, int index, INT_PTR value, int reserved, const char* data);

    // A listening socket on the port and address (every local address when null or empty).
    static SOCKET CreateListenSocket(unsigned short port, const char* localAddress);

    bool StartAccept(SOCKET listenSocket);
    bool StartReceive();
    // The index of the new entry, or -1 (the caller then still owns the socket).
    int AddSocket(SOCKET socket, int reserved, void* userData);
    // The whole buffer to every client. With a few clients the call sends what each takes at once; what
    // some client could not yet take (with more clients, all of it) goes out from a copy on the manager's
    // send thread while the caller goes on, and the next call waits for it to have gone out. A client that
    // takes nothing of a buffer for the send time-out is disconnected instead (the receive thread reports
    // Disconnected). Once the stop flag is set nothing new is sent.
    void SendToAll(const void* data, int length);
    // The same to the clients of an earlier ClientSockets (one that has gone since is passed by).
    void SendTo(const std::vector<SOCKET>& sockets, const void* data, int length);
    std::vector<SOCKET> ClientSockets();
    // Stops both threads, reports ClosedByOwner for every client and closes them all.
    void CloseAll();

    // Guards m_clients; owners walk the list under it.
    class ListLock {
    public:
        explicit ListLock(CSocketManager& manager) : m_manager(manager) {
            EnterCriticalSection(&m_manager.m_listLock);
        }
        ~ListLock() { LeaveCriticalSection(&m_manager.m_listLock); }
        ListLock(const ListLock&) = delete;
        ListLock& operator=(const ListLock&) = delete;

    private:
        CSocketManager& m_manager;
    };

    static constexpr DWORD kSendTimeoutMs = 5000;
    static constexpr int kReceiveChunk = 65535;

    std::vector<SocketEntry> m_clients;
    CRITICAL_SECTION m_listLock;
    std::atomic<bool> m_stopFlag;

private:
    CSocketManager(const CSocketManager&) = delete;
    CSocketManager& operator=(const CSocketManager&) = delete;

    static unsigned __stdcall AcceptThreadEntry(void* manager);
    static unsigned __stdcall ReceiveThreadEntry(void* manager);
    void RunThread(void (CSocketManager::*loop)());
    void AcceptThread();
    void ReceiveThread();
    // Reads every entry until it would block.
    void DrainClients(std::vector<char>& buffer);
    bool Notify(int event, int index, INT_PTR value, const char* data);
    // The buffer to the listed clients (all when null); with `handOver` what is left goes to the send
    // thread, else the call waits for it.
    void Send(const std::vector<SOCKET>* sockets, const void* data, int length, bool handOver);
    // Marks the buffer for the listed clients and gives each what it takes at once (with `handOver` only
    // when they are few); true when some client still has some of it to take.
    bool StartBuffer(const std::vector<SOCKET>* sockets, const char* bytes, int length, bool handOver);
    // Sends the marked share of the buffer to every client.
    void SendPending(const char* bytes, int length);
    // The clients that have not yet taken the whole buffer get nothing more.
    void CutShort(int length);
    // Gives the send thread a copy of what is left of the buffer; false when it cannot run.
    bool HandOver(const char* bytes, int length);
    // One buffer goes out at a time: the turn's holder (a caller, or the send thread with the rest of a
    // caller's buffer) alone uses the entries' send marks and the fields below.
    void TakeSendTurn();
    void GiveUpSendTurn();
    // What the client takes now; true while it still has bytes to take and is not given up on.
    bool Push(SocketEntry& entry, const char* bytes, int length, uint64_t now);
    bool OpenWakeSocket();
    void WakeReceiver();
    // Joins a thread that has ended or is ending; true when the field is free afterwards.
    bool ReapThread(HANDLE& thread, const std::atomic<DWORD>& threadId, bool wait);
    bool ThreadsRunning() const;

    std::atomic<SOCKET> m_listenSocket;
    HANDLE m_receiveThread;
    HANDLE m_acceptThread;
    std::atomic<DWORD> m_receiveThreadId;
    std::atomic<DWORD> m_acceptThreadId;
    // A datagram to it wakes the receive thread (new client, close).
    std::atomic<SOCKET> m_wakeSocket;
    sockaddr_in m_wakeAddress;
    // SendToAll's hand-over to the send thread: one buffer at a time, its storage kept between buffers.
    static unsigned __stdcall SendThreadEntry(void* manager);
    bool StartSendThread();
    void SendThread();
    // Lets the buffer handed over go out, then ends the send thread.
    void EndSendThread();
    std::mutex m_outgoingMutex;
    std::condition_variable m_outgoingReady;
    std::condition_variable m_outgoingDone;
    bool m_sending = false;
    bool m_outgoingPending = false;
    bool m_sendThreadExit = false;
    // Used by the send turn's holder only.
    std::vector<char> m_outgoing;
    HANDLE m_sendThread = nullptr;
    // The sender's poll set, kept between buffers.
    std::vector<WSAPOLLFD> m_waiting;
    bool m_dropped = false;
};

} // namespace LumicUtilities
