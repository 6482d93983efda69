#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace streams {

// A stream's own event thread: it waits on the stream's channel descriptor (epoll) and on a wake-up,
// and runs the stream's pass each time either fires. Each stream has its own, so a catcher that blocks
// holds up only its own stream.
class StreamWatcher {
public:
    // The pass gets whether the channel itself was ready (not only a wake-up).
    using Pass = std::function<void(bool channelReady)>;

    // Null when the kernel gives no descriptors.
    static std::shared_ptr<StreamWatcher> Start(Pass pass);
    ~StreamWatcher();
    StreamWatcher(const StreamWatcher&) = delete;
    StreamWatcher& operator=(const StreamWatcher&) = delete;

    // Runs a pass soon; safe from any thread.
    void Kick();
    // Waits on `fd` (-1 for none) of channel `generation`, or not while unarmed. Under the stream's
    // channel lock, like Unwatch.
    void Watch(int fd, uint64_t generation, bool armed);
    // Stops waiting on the descriptor; called before the stream lets go of it, so it is never
    // removed after its number was closed and perhaps handed to another file.
    void Unwatch();
    // Ends the thread. From another thread it waits for the pass in progress; from its own thread
    // (a pass let go of the stream) it lets the thread end by itself after the pass.
    void Stop();
    bool OnOwnThread() const { return std::this_thread::get_id() == m_threadId.load(); }

private:
    StreamWatcher(int epoll, int wake) : m_epoll(epoll), m_wake(wake) {}
    static void Loop(std::shared_ptr<StreamWatcher> self);

    const int m_epoll;
    const int m_wake;
    Pass m_pass;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId; // set by the thread first, read by any
    std::atomic<bool> m_stop{false};
    // Under the stream's channel lock.
    int m_fd = -1; // in the set, and still open
    uint64_t m_generation = 0;
};

} // namespace streams
