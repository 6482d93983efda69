#include "host/StopSignals.h"

#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace host {

namespace {

bool Ignored(int signal) {
    struct sigaction action {};
    return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

sigset_t StopSet() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Run under nohup, the host outlives its terminal as it is asked to; a blocked signal would be
    // delivered all the same.
    if (!Ignored(SIGHUP))
        sigaddset(&signals, SIGHUP);
    return signals;
}

} // namespace

StopSignals::StopSignals() : m_signals(StopSet()) {
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
    m_fd = signalfd(-1, &m_signals, SFD_NONBLOCK | SFD_CLOEXEC);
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
            int received = 0;
            sigwait(&m_signals, &received);
            m_received = true;
            return;
        }
        pollfd ready{m_fd, POLLIN, 0};
        poll(&ready, 1, -1);
    }
}

} // namespace host
