// A server under test, run as a child process, and what its process tree spends.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

class Subject {
public:
    Subject(std::string name, std::vector<std::string> argv, std::string log)
        : name_(std::move(name)), argv_(std::move(argv)), log_(std::move(log)) {}
    ~Subject() { Stop(); }
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    const std::string& Name() const { return name_; }
    pid_t Pid() const { return pid_; }

    // Starts it; with a port, ready once it accepts a connection there (the probe is closed and the
    // server given time to forget it). False when it exits or never gets ready.
    bool Start(uint16_t readyPort = 0);
    // SIGTERM, then SIGKILL after 5 s.
    void Stop();
    bool Running();

private:
    std::string name_;
    std::vector<std::string> argv_;
    std::string log_;
    pid_t pid_ = -1;
};

// CPU time of a process and all its descendants, in seconds, from the scheduler's nanosecond counters
// of every thread (finer than the clock ticks of /proc/PID/stat).
double TreeCpuSeconds(pid_t root);
// The peak resident memory (VmHWM) of a process and its descendants, summed, in MiB.
double TreePeakResidentMiB(pid_t root);

} // namespace bench
