#pragma once

#include <csignal>

namespace host {

// SIGINT, SIGTERM and SIGHUP, kept from their default actions and read from a descriptor, so the
// host can wait for one beside other work at any moment, start-up included. A SIGHUP that the host
// was started ignoring (nohup) stays ignored.
class StopSignals {
public:
    // Blocks the three signals in the calling thread, and so in every thread it starts later: make
    // it first thing in main.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable while a signal waits to be taken.
    int Fd() const { return m_fd; }
    // Whether one has come by now; takes what is waiting, never blocks.
    bool Received();
    // Until one comes.
    void Wait();

private:
    sigset_t m_signals;
    int m_fd;
    bool m_received = false;
};

} // namespace host
