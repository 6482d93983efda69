#include "host/StopSignals.h"

#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace host {

namespace {

sigset_t StopSet() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

} // namespace

StopSignals::StopSignals() {
    const sigset_t signals = StopSet();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
}

StopSignals::~StopSignals() {
    if (m_fd >= 0)
        close(m_fd);
}

bool StopSignals::Received() {
    signalfd_siginfo info;
    while (m_fd >= 0 && read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        m_received = true;
    return m_received;
}

void StopSignals::Wait() {
    while (!Received()) {
        if (m_fd < 0) {
            // No descriptor to wait on: the signals are still blocked, so take one directly.
            const sigset_t signals = StopSet();
            int received = 0;
            sigwait(&signals, &received);
            m_received = true;
            return;
        }
        pollfd ready{m_fd, POLLIN, 0};
        poll(&ready, 1, -1);
    }
}

} // namespace host
