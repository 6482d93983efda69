#pragma once

#include <winsock2.h>

#include "utilities/WakeSocket.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

struct SendLogEntry;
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
    // The whole buffer to every client, in order. What a client cannot take at once waits for it (the
    // buffer is kept once, however many clients wait for it), and the send threads send it while the
    // caller goes on. The caller waits only while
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

    // The send side: the callers' half in CSocketManagerSend.cpp, the send threads in
    // CSocketManagerSendThreads.cpp. Members named m_send* are guarded by m_sendLock.
    struct SendWork;
    struct SendThreadState;
    struct SendPass;
    enum class SendResult { None, Sent, Skipped, Blocked, Failed };
    bool Send(const std::vector<SOCKET>* sockets, const void* data, int length);
    // Many clients, every one of them: the buffer goes into the log once, and the send threads take it.
    bool SendToEvery(std::unique_lock<std::mutex>& lock, const char* bytes, int length, SendPass& pass);
    // A few clients, or some of them: each that has everything gets the buffer on the calling thread.
    bool SendToEach(std::unique_lock<std::mutex>& lock, const std::vector<SOCKET>* sockets, const char* bytes,
                    int length, SendPass& pass);
    // Under m_sendLock: once the fastest of the caller's clients is no more than kPaceBytes behind (a
    // lone client: has everything); false when the stop flag cut the wait off. `targets` null: every
    // client.
    bool WaitForPace(std::unique_lock<std::mutex>& lock, std::vector<std::shared_ptr<SocketOutput>>* targets);
    // Under m_sendLock: a buffer that `count` clients still owe, at the end of the stream.
    std::shared_ptr<SendLogEntry> AppendToLog(const char* bytes, int length, size_t count);
    std::shared_ptr<SocketOutput> TrackOutput(SOCKET s);
    // The client's socket is about to close: nothing more goes to it.
    void ForgetOutput(const std::shared_ptr<SocketOutput>& output);
    // Under m_sendLock: nothing more goes to it; what it still owed is let go.
    void Leave(SocketOutput& output);
    // Under m_sendLock: the buffers it owed that end at `to` or before are owed by one client less,
    // and those no client owes any more are let go.
    void ReleaseOwed(const SocketOutput& output, uint64_t to);
    // Under m_sendLock: a blocked client more than a backlog behind `furthest` would hold the others:
    // it is dropped, and its line goes into `pass`.
    bool DropIfFarBehind(SocketOutput& output, uint64_t furthest, SendPass& pass);
    // Under m_sendLock: Leave, and its connection is ended.
    void Drop(SocketOutput& output);
    // Under m_sendLock: a caller waiting for the pace looks again.
    void NotifyPace();
    // Under m_sendLock: the clients' threads, once more threads are wanted than run.
    size_t SendThreadsWanted() const;
    bool EnsureSendThreads();
    void AssignSendThreads();
    // Without a lock: wakes the threads marked in `mask`, one bit each; the first wakes the others.
    void WakeSendThreads(uint32_t mask);
    void ForwardWakes();
    void SendThreadLoop(SocketSendThread& thread);
    // Under m_sendLock: what the last pass sent, and the clients this thread sends to in the next.
    // Under m_sendLock: what the last pass sent, then the clients the next pass sends to.
    void CommitWork(SocketSendThread& self, SendThreadState& state, SendPass& pass);
    void ClaimWork(SocketSendThread& self, SendThreadState& state, SendPass& pass);
    // Without a lock: the lines for clients let go for falling behind.
    void NoticeDropped(const std::vector<std::string>& peers);
    // Without a lock: one slice of what the client is still to get.
    static void SendSlice(SendWork& item, const std::vector<std::shared_ptr<SendLogEntry>>& entries);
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
    std::vector<long> m_callerTook;
    std::mutex m_sendLock;
    std::condition_variable m_sendProgress;
    bool m_sendPaceWaiting = false;
    std::vector<std::shared_ptr<SocketOutput>> m_sendOutputs;
    // Clients not gone.
    size_t m_sendLive = 0;
    // Buffers some client still owes, in stream order; the end of the stream; the furthest a client
    // not gone has come.
    std::deque<std::shared_ptr<SendLogEntry>> m_sendLog;
    uint64_t m_sendTail = 0;
    uint64_t m_sendFastest = 0;
    std::vector<std::unique_ptr<SocketSendThread>> m_sendThreads;
    // Buffers given to every client so far.
    uint64_t m_sendEveryBuffers = 0;
    // Bumped whenever a thread's clients change.
    uint64_t m_sendGeneration = 0;
    uint64_t m_sendNextSerial = 0;
    // The threads by index, for wakes given without the lock; they live until every one has ended.
    std::array<std::atomic<SocketSendThread*>, kMaxSendThreads> m_sendWakeTable{};
    // Threads that the first one woken wakes in turn, one bit each.
    std::atomic<uint32_t> m_sendWakeForward{0};
};

} // namespace LumicUtilities