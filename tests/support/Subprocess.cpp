/*
 * Starts a program with fork and execv, its standard output and error joined in one pipe, and lets
 * a test follow it until it exits. Output() drains the pipe into m_output, and both waits call it
 * on every poll. Once Wait has reaped the child, m_exited keeps the process id from being
 * signalled or waited for again.
 */
#include "support/Subprocess.h"

#include "support/Wait.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fwtest {

Subprocess::Subprocess(const std::vector<std::string>& argv) {
    int pipeFds[2];
    // The exec closes both original ends in the child; the copies dup2 makes on 1 and 2 do not
    // inherit the flag and stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    close(pipeFds[1]);
    m_out = pipeFds[0];
    fcntl(m_out, F_SETFL, O_NONBLOCK);
}

Subprocess::~Subprocess() {
    if (m_pid > 0 && !m_exited) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        close(m_out);
}

const std::string& Subprocess::Output() {
    char buffer[4096];
    ssize_t n;
    while (m_out >= 0 && (n = read(m_out, buffer, sizeof(buffer))) > 0)
        m_output.append(buffer, static_cast<size_t>(n));
    return m_output;
}

bool Subprocess::WaitForOutput(const std::string& text, int timeoutMs) {
    return WaitUntil([&] { return Output().find(text) != std::string::npos; },
                     std::chrono::milliseconds(timeoutMs));
}

void Subprocess::Signal(int signal) {
    if (m_pid > 0 && !m_exited)
        kill(m_pid, signal);
}

int Subprocess::Wait(int timeoutMs) {
    if (m_exited)
        return m_code;
    WaitUntil(
        [&] {
            // A child blocked on a full pipe would never exit, so each poll empties it first.
            Output();
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) != m_pid)
                return false;
            m_exited = true;
            m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        },
        std::chrono::milliseconds(timeoutMs));
    // Collects what the child wrote between the last drain and its exit.
    Output();
    return m_code;
}

int RunToEnd(const std::vector<std::string>& argv, std::string* output, int timeoutMs) {
    Subprocess process(argv);
    int code = process.Wait(timeoutMs);
    *output = process.Output();
    return code;
}

std::string BinDir() {
    return FW_BIN_DIR;
}

} // namespace fwtest
