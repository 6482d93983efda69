// Runs a program of the build (ferrowind-host) with its output collected, for end-to-end tests.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace fwtest {

class Subprocess {
public:
    // Starts the program with its standard output and error captured together.
    explicit Subprocess(const std::vector<std::string>& argv);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // Everything printed so far (reads what is waiting, without blocking).
    const std::string& Output();
    bool WaitForOutput(const std::string& text, int timeoutMs = 10000);
    void Signal(int signal);
    pid_t Pid() const { return m_pid; }
    // Waits for the exit and answers the exit code (-1 on a time-out or a signal death).
    int Wait(int timeoutMs = 10000);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
    bool m_exited = false;
    int m_code = -1;
};

// Runs to the end and answers the exit code and the output.
int RunToEnd(const std::vector<std::string>& argv, std::string* output, int timeoutMs = 20000);

std::string BinDir();

} // namespace fwtest
