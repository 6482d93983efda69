#include "streams/StreamWatcher.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace streams {

namespace {
// Marks the wake-up in epoll's events; a channel descriptor is never this.
constexpr uint64_t kWakeTag = ~0ULL;
} // namespace

std::shared_ptr<StreamWatcher> StreamWatcher::Start(Pass pass) {
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeTag;
    if (epoll < 0 || wake < 0 || ::epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &event) != 0) {
        if (epoll >= 0)
            ::close(epoll);
        if (wake >= 0)
            ::close(wake);
        return nullptr;
    }
    std::shared_ptr<StreamWatcher> watcher(new StreamWatcher(epoll, wake));
    watcher->m_pass = std::move(pass);
    try {
        watcher->m_thread = std::thread(Loop, watcher);
    } catch (const std::system_error&) {
        return nullptr;
    }
    // The first pass finds the channel as it is now.
    watcher->Kick();
    return watcher;
}

StreamWatcher::~StreamWatcher() {
    if (m_thread.joinable())
        m_thread.detach();
    ::close(m_epoll);
    ::close(m_wake);
}

void StreamWatcher::Kick() {
    const uint64_t one = 1;
    while (::write(m_wake, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void StreamWatcher::Watch(int fd, uint64_t generation, bool armed) {
    // Unarmed, the descriptor is taken out of the set: a hung-up socket would be reported ready even
    // with no events asked for.
    const int wanted = armed ? fd : -1;
    if (generation == m_generation && wanted == m_fd)
        return;
    Unwatch();
    m_generation = generation;
    if (wanted < 0)
        return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = static_cast<uint64_t>(wanted);
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, wanted, &event) == 0)
        m_fd = wanted;
}

void StreamWatcher::Unwatch() {
    if (m_fd >= 0)
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_fd, nullptr);
    m_fd = -1;
}

void StreamWatcher::Stop() {
    m_stop = true;
    Kick();
    if (!m_thread.joinable())
        return;
    if (OnOwnThread())
        m_thread.detach();
    else
        m_thread.join();
}

void StreamWatcher::Loop(std::shared_ptr<StreamWatcher> self) {
    self->m_threadId = std::this_thread::get_id();
    epoll_event events[2];
    while (!self->m_stop) {
        const int n = ::epoll_wait(self->m_epoll, events, 2, -1);
        if (n < 0 && errno != EINTR)
            break;
        bool channelReady = false;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 == kWakeTag) {
                uint64_t count;
                while (::read(self->m_wake, &count, sizeof(count)) < 0 && errno == EINTR) {
                }
            } else {
                channelReady = true;
            }
        }
        if (self->m_stop || n <= 0)
            continue;
        self->m_pass(channelReady);
    }
}

} // namespace streams
