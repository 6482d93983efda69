/*
 * Runs ferrowind-host as a child process on a configuration written to a temporary folder of its
 * own. Start makes the folder, writes host.conf and spawns the program with its output going to
 * host.log. Output reads that log back, and Stop ends and reaps the child. m_pid is positive only
 * while a child waits to be reaped, while m_folder outlives Stop, so the log stays readable until
 * the destructor removes it.
 */
#include "plugin/tcpserver/HostProcess.h"

#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tcpservertest {

HostProcess::~HostProcess() {
    // The child ends before its files go, and rmdir needs the folder empty.
    Stop();
    if (!m_folder.empty()) {
        std::remove((m_folder + "/host.conf").c_str());
        std::remove((m_folder + "/host.log").c_str());
        ::rmdir(m_folder.c_str());
    }
}

bool HostProcess::Start(const std::string& configuration) {
    char folder[] = "/tmp/fw-tcpserver-host.XXXXXX";
    if (!::mkdtemp(folder))
        return false;
    // Kept before the spawn, so the destructor also cleans up after a failed start.
    m_folder = folder;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // child opens it.
    std::ofstream(m_folder + "/host.conf") << configuration;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = m_folder + "/host.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open of descriptor 1, as stderr becomes a copy of whatever that is by then.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = std::string(FW_BIN_DIR) + "/ferrowind-host";
    std::string run = "run";
    std::string config = m_folder + "/host.conf";
    char* argv[] = {program.data(), run.data(), config.data(), nullptr};
    pid_t pid = -1;
    int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;
    m_pid = pid;
    return true;
}

int HostProcess::Stop() {
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG, 0 means still running. After 20 s the child is killed, and the blocking wait
    // then reaps it.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string HostProcess::Output() const {
    std::ifstream in(m_folder + "/host.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tcpservertest
