#pragma once

#include <winsock2.h>

#include "utilities/WakeSocket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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

struct SocketOutput;
struct SocketSendThread;

// One registered client.
struct SocketEntry {
    // INVALID_SOCKET once the connection is being closed, so nothing more is sent on it.
    SOCKET socket;
    int state;
    void* userData;
    // The manager's own: what is still to go out to it.
    std::shared_ptr<SocketOutput> output{};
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
    // The whole buffer to every client, in order. What a client cannot take at once waits in a backlog
    // of its own, which the send threads empty while the caller goes on. The caller waits only while
    // every client has more than kPaceBytes waiting, so the fastest client sets the pace (a lone client
    // its own). A client that falls more than kBacklogBytes behind the fastest, or takes nothing for the
    // send time-out, is disconnected (the receive thread reports Disconnected): no client is ever left
    // with a gap in its stream. False when the stop flag cut the buffer off before any client had it;
    // with no clients there is nothing to cut off, and the answer is true. Once the stop flag is set
    // nothing new is sent.
    bool SendToAll(const void* data, int length);
    // The same to the clients of an earlier ClientSockets (one that has gone since is passed by).
    bool SendTo(const std::vector<SOCKET>& sockets, const void* data, int length);
    std::vector<SOCKET> ClientSockets();
    // Sets the stop flag first, so no send waits any more; then stops the threads, reports
    // ClosedByOwner for every client and closes them all.
    void CloseAll();
    // Things an owner may want to log: a client dropped for falling behind (level 1), accepting that
    // fails and that works again (levels 1 and 2). The text names no owner. Called without any lock.
    virtual void OnNotice(int level, const char* text);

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
    static constexpr size_t kBacklogBytes = 1 << 20;
    static constexpr size_t kPaceBytes = 512 << 10;
    static constexpr size_t kMaxSendThreads = 4;
    static constexpr size_t kClientsPerSendThread = 64;

    std::vector<SocketEntry> m_clients;
    CRITICAL_SECTION m_listLock;
    std::atomic<bool> m_stopFlag;

private:
    CSocketManager(const CSocketManager&) = delete;
    CSocketManager& operator=(const CSocketManager&) = delete;

    static unsigned __stdcall AcceptThreadEntry(void* manager);
    static unsigned __stdcall ReceiveThreadEntry(void* manager);
    static unsigned __stdcall SendThreadEntry(void* thread);
    void RunThread(void (CSocketManager::*loop)());
    void AcceptThread();
    void ReceiveThread();
    // Reads every entry until it would block.
    void DrainClients(std::vector<char>& buffer);
    bool Notify(int event, int index, INT_PTR value, const char* data);
    void Notice(int level, const std::string& text);
    // Joins a thread that has ended or is ending; true when the field is free afterwards.
    bool ReapThread(HANDLE& thread, const std::atomic<DWORD>& threadId, bool wait);
    bool ThreadsRunning() const;

    // The send side (CSocketManagerSend.cpp). Members named m_send* are guarded by m_sendLock.
    bool Send(const std::vector<SOCKET>* sockets, const void* data, int length);
    // Under m_sendLock: the caller's clients, once fewer than all are more than kPaceBytes behind.
    bool WaitForPace(std::unique_lock<std::mutex>& lock, std::vector<std::shared_ptr<SocketOutput>>& targets);
    std::shared_ptr<SocketOutput> TrackOutput(SOCKET s);
    // The client's socket is about to close: nothing more goes to it.
    void ForgetOutput(const std::shared_ptr<SocketOutput>& output);
    // Under m_sendLock: nothing more goes to it, and its connection is ended.
    void Drop(SocketOutput& output);
    // Under m_sendLock: the send thread that serves it knows it has something to send.
    void WakeSender(SocketOutput& output);
    // Under m_sendLock: a caller waiting for the pace looks again.
    void NotifyPace();
    // Under m_sendLock, for the number of clients: how many send threads, and starting the missing ones.
    size_t SendThreadsWanted() const;
    bool EnsureSendThreads();
    void RebalanceSendThreads();
    void SendThreadLoop(SocketSendThread& thread);
    enum class FlushResult { Sent, Empty, Blocked, Gone, Dropped };
    // Sends one slice of its backlog; the thread keeps it while it has more and is not given up on.
    // A blocked client's deadline (steady milliseconds) lowers `deadline`.
    FlushResult Flush(SocketOutput& output, uint64_t& deadline);
    void EndSendThreads();

    std::atomic<SOCKET> m_listenSocket;
    HANDLE m_receiveThread;
    HANDLE m_acceptThread;
    std::atomic<DWORD> m_receiveThreadId;
    std::atomic<DWORD> m_acceptThreadId;
    // Wakes the receive thread (new client, close).
    WakeSocket m_receiverWake;
    // One caller sends at a time, so every client gets the buffers in the callers' order.
    std::mutex m_callerLock;
    std::vector<std::shared_ptr<SocketOutput>> m_callerTargets;
    std::mutex m_sendLock;
    std::condition_variable m_sendProgress;
    bool m_sendPaceWaiting = false;
    std::vector<std::shared_ptr<SocketOutput>> m_sendOutputs;
    std::vector<std::unique_ptr<SocketSendThread>> m_sendThreads;
    uint64_t m_sendNextSerial = 0;
};

} // namespace LumicUtilities