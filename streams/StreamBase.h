#pragma once

#include "common/IDataStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace streams {

class Socket;
class StreamWatcher;

// What every stream kind shares: the count, the byte counters, the received-bytes queue and the
// message-catcher contract. A kind supplies the channel (open, close, fetch, send).
class StreamBase : public IDataStream {
public:
    void AddRef() override { ++m_count; }
    void Release() override;
    const char* GetName() override { return m_name.c_str(); }
    int Reserved5() override { return 0; }
    int Reserved6() override { return 0; }
    int Reserved7() override { return 0; }
    int Reserved8() override { return 0; }
    int Reserved9() override { return 0; }
    int Reserved10() override { return 0; }
    void SetIntProperty(const char*, int) override {}
    void SetStringProperty(const char*, const char*) override {}
    void SetMessageCatcher(LumicUtilities::IDataStreamMessageCatcher* catcher) override;
    uint64_t GetBytesSent() override { return m_sent.load(); }
    uint64_t GetBytesReceived() override { return m_received.load(); }
    int Reserved16() override { return 0; }
    int Reserved17() override { return 0; }
    int GetAvailable() override;
    int Read(void* buffer, int count) override;
    int Reserved20() override { return 0; }
    int Reserved21() override { return 0; }
    void HandleMessage4() override {}
    bool IsOpen() override;
    int Reserved24() override { return 0; }
    int Reserved25() override { return 0; }
    void Poll() override;
    bool Open() override;
    int Write(const void* data, int count) override;
    void Close() override;

    // The text CreateStream reads back into an equal stream.
    virtual std::string Settings() const = 0;

protected:
    explicit StreamBase(std::string name) : m_name(std::move(name)) {}
    ~StreamBase() override = default;

    // Called under the channel lock; a kind that waits long may let go of it meanwhile.
    virtual bool OpenChannel() = 0;
    virtual void CloseChannel() = 0;
    virtual bool ChannelOpen() const = 0;
    // Appends at most `room` bytes of what arrived to `inbox` without blocking; false once the peer
    // has gone.
    virtual bool Fetch(std::vector<unsigned char>& inbox, size_t room) = 0;
    // Sends every byte or fails, giving up on a peer that takes nothing for the send time-out; called
    // under the send lock only.
    virtual bool Send(const unsigned char* data, size_t count) = 0;
    // The peer has gone and everything it sent was read: a kind may wait for the next peer.
    virtual void PeerFinished() { CloseChannel(); }
    // The connected socket whose queue a reader may take from directly, if the kind has one; called
    // under the channel lock.
    virtual Socket* ReceivingSocket() { return nullptr; }
    // The descriptor that becomes readable when there is something to take, or -1; called under the
    // channel lock, while the channel is open.
    virtual int WatchedDescriptor() { return -1; }
    // Called under the channel lock after the kind changed its descriptor by itself (an accept), so
    // the stream's event thread waits on the new one.
    void NoteChannelLocked();

    void SetName(std::string name) { m_name = std::move(name); }
    // A send that failed after the peer took part of it: that part counts as sent.
    void CountPartlySent(size_t count) { m_sent += count; }
    std::mutex m_channelMutex;

private:
    // What a reader may take now: the inbox, topped up from the channel, and the socket's queue where
    // a reader takes from it directly. Finishes with a peer that has gone once all it sent was read.
    size_t AvailableLocked();
    // Before the kind lets go of its descriptor.
    void UnwatchLocked();
    // The event thread's pass after its descriptor or a wake-up fired.
    void WatchPass(bool channelReady);
    // The catcher, for the calling thread's delivery; null when none is set or another delivery of
    // this stream runs. EndDelivery signs it off.
    LumicUtilities::IDataStreamMessageCatcher* ClaimDelivery();
    void EndDelivery();
    void Deliver(LumicUtilities::IDataStreamMessageCatcher* catcher);
    // A reference for a thread that found the stream without one; false once it is being destroyed.
    bool TryAddRef();

    std::atomic<int> m_count{0};
    std::string m_name;
    std::atomic<uint64_t> m_sent{0};
    std::atomic<uint64_t> m_received{0};
    std::mutex m_sendMutex;
    std::vector<unsigned char> m_inbox;
    size_t m_inboxStart = 0;
    bool m_peerGone = false;
    uint64_t m_taken = 0; // bytes readers took, so the event thread sees whether a message read any
    int m_watchedFd = -1;
    uint64_t m_channelGeneration = 1; // counts descriptor changes, since a number may come back

    std::mutex m_catcherMutex;
    std::condition_variable m_catcherIdle;
    LumicUtilities::IDataStreamMessageCatcher* m_catcher = nullptr;
    // The thread delivering now, if any: one message at a time, so no chunk overtakes another.
    std::thread::id m_deliverer;

    // Started with the first catcher and ended as the stream goes.
    std::shared_ptr<StreamWatcher> m_watcherOwner;
    std::atomic<StreamWatcher*> m_watcher{nullptr};
    // A catcher is set and the event thread delivers: a socket's bytes stay in the socket until a
    // reader takes them straight into its own buffer.
    std::atomic<bool> m_onArrival{false};
    // The event thread waits on the present descriptor: a poll has nothing to add.
    std::atomic<bool> m_watching{false};
};

} // namespace streams
