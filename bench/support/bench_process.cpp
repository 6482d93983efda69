/*
 * Runs a subject as a child process and reads from /proc what it and its descendants have spent.
 * Start forks, sends the output to the log and waits for readiness; Running and Stop reap the
 * child and then set pid_ to -1, so a reaped pid is not signalled. Both measuring functions walk
 * the tree through ForTree, which scans /proc afresh on each call, so they must be called before
 * Stop.
 */
#include "bench_process.h"

#include "bench_io.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bench {

constexpr auto kSettle = 600ms;

bool Subject::Start(uint16_t readyPort) {
    pid_ = ::fork();
    if (pid_ == 0) {
        int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // execvp takes mutable pointers ended by a null; these point into argv_'s own strings.
        std::vector<char*> args;
        for (std::string& a : argv_)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Reached only when exec failed. _Exit skips the exit handlers and stream buffers copied
        // from the bench, and the parent sees the child as no longer running.
        std::_Exit(127);
    }
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
        // Checked on each turn, so a failed exec or an early exit ends the wait without using up
        // the 10 s.
        if (!Running())
            return false;
        if (readyPort == 0) {
            std::this_thread::sleep_for(kSettle);
            return Running();
        }
        int fd = Connect(readyPort);
        if (fd >= 0) {
            ::close(fd);
            std::this_thread::sleep_for(kSettle);
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool Subject::Running() {
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child lives and its pid once it has ended.
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_)
        pid_ = -1;
    return pid_ > 0;
}

void Subject::Stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const auto end = Clock::now() + 5s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid_ = -1;
}

namespace {

// Calls visit(pid) for the root and every descendant.
void ForTree(pid_t root, const std::function<void(pid_t)>& visit) {
    std::map<pid_t, pid_t> parent;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (dirent* entry = ::readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name in parentheses may itself hold spaces and ')', so the fields are
        // counted from the last one: in "12 (a) b) S 1" the state is S and the parent 1.
        size_t close = text.rfind(')');
        if (close == std::string::npos || close + 4 >= text.size())
            continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state, ppid;
        fields >> state >> ppid;
        parent[pid] = static_cast<pid_t>(std::atoi(ppid.c_str()));
    }
    ::closedir(proc);
    for (const auto& entry : parent) {
        bool inTree = false;
        // Climbs from each process through its parents until it meets the root, which matches
        // itself at once; a parent missing from the map ends the climb.
        for (pid_t p = entry.first; p > 1 && !inTree; p = parent.count(p) ? parent[p] : 0)
            inTree = p == root;
        if (inTree)
            visit(entry.first);
    }
}

} // namespace

double TreeCpuSeconds(pid_t root) {
    double total = 0;
    ForTree(root, [&](pid_t pid) {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* dir = ::opendir(tasks.c_str());
        if (!dir)
            return;
        while (dirent* task = ::readdir(dir)) {
            if (task->d_name[0] == '.')
                continue;
            // The first field is the thread's time on a CPU in nanoseconds; a thread that ended
            // meanwhile adds nothing.
            std::ifstream schedstat(tasks + "/" + task->d_name + "/schedstat");
            double ns = 0;
            if (schedstat >> ns)
                total += ns / 1e9;
        }
        ::closedir(dir);
    });
    return total;
}

double TreePeakResidentMiB(pid_t root) {
    double kib = 0;
    ForTree(root, [&](pid_t pid) {
        // atof skips the padding after the six-character label, so "VmHWM:  2048 kB" adds 2048,
        // which is 2 MiB in the result.
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                kib += std::atof(line.c_str() + 6);
    });
    return kib / 1024;
}

} // namespace bench
