// ferrowind-host run on a configuration of the test's own, as a child process.
#pragma once

#include <string>

namespace tcpservertest {

class HostProcess {
public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Writes the configuration to a fresh folder and starts `ferrowind-host run` on it.
    bool Start(const std::string& configuration);
    // SIGTERM, then the exit status (-1 when it had to be killed or did not exit normally).
    int Stop();
    // What the host printed so far.
    std::string Output() const;

private:
    int m_pid = -1;
    std::string m_folder;
};

} // namespace tcpservertest
