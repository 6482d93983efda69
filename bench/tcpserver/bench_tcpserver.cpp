// Serial-to-TCP servers side by side: our TcpServer (run by ferrowind-host), ser2net and socat, each
// serving the same pseudo-terminal on 127.0.0.1. The bench plays the device at the far side of the
// pseudo-terminal and the TCP clients, and measures round-trip latency, throughput each way (checked
// byte for byte), fan-out to many clients and the CPU time used while idle.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Time for connections just closed to be gone, with whatever they still had to read or write.
constexpr auto kSettle = 600ms;

struct Options {
    std::string host;
    std::string ser2net = "/usr/sbin/ser2net";
    std::string socat = "socat";
    std::string workDir = "/tmp";
    size_t mebibytes = 64;
    size_t fanoutMebibytes = 8;
    int idleSeconds = 10;
    int roundTrips = 2000;
};

// The byte at a position of every checked stream.
inline unsigned char PatternByte(uint64_t position) {
    return static_cast<unsigned char>((position ^ (position >> 8) ^ (position >> 19)) * 131u + 7u);
}

void FillPattern(unsigned char* out, size_t count, uint64_t position) {
    for (size_t i = 0; i < count; ++i)
        out[i] = PatternByte(position + i);
}

bool WaitFd(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

// The far side of the pseudo-terminal that every server opens.
struct Pty {
    int master = -1;
    int slave = -1; // kept open, so the master never sees a hang-up between servers
    std::string path;

    bool Open() {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        path = name;
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        return true;
    }
    // Reads and drops what arrives until the line has been quiet for `quiet`.
    void Drain(std::chrono::milliseconds quiet) {
        char buffer[65536];
        while (WaitFd(master, POLLIN, static_cast<int>(quiet.count())))
            if (::read(master, buffer, sizeof(buffer)) <= 0)
                break;
    }
    // Writes all of it; false when the port side stops reading for `stall`.
    bool WriteAll(const unsigned char* data, size_t count, std::chrono::milliseconds stall = 20s) {
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(master, data + done, count - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (!WaitFd(master, POLLOUT, static_cast<int>(stall.count())))
                return false;
        }
        return true;
    }
};

int Connect(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Reads exactly `count` bytes and checks them against the pattern; false on a mismatch or a stall.
bool ReceiveChecked(int fd, size_t count, std::chrono::milliseconds stall, std::string* why) {
    std::vector<unsigned char> buffer(1 << 16);
    uint64_t position = 0;
    while (position < count) {
        if (!WaitFd(fd, POLLIN, static_cast<int>(stall.count()))) {
            *why = "stalled after " + std::to_string(position) + " bytes";
            return false;
        }
        ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), static_cast<size_t>(count - position)));
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            *why = "closed after " + std::to_string(position) + " bytes";
            return false;
        }
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[static_cast<size_t>(i)] != PatternByte(position + static_cast<uint64_t>(i))) {
                *why = "wrong byte at " + std::to_string(position + static_cast<uint64_t>(i));
                return false;
            }
        position += static_cast<uint64_t>(n);
    }
    return true;
}

bool SendPattern(int fd, size_t count) {
    std::vector<unsigned char> buffer(1 << 16);
    uint64_t position = 0;
    while (position < count) {
        size_t chunk = std::min(buffer.size(), static_cast<size_t>(count - position));
        FillPattern(buffer.data(), chunk, position);
        size_t done = 0;
        while (done < chunk) {
            ssize_t n = ::send(fd, buffer.data() + done, chunk - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        position += chunk;
    }
    return true;
}

// A server under test, run as a child process.
class Subject {
public:
    Subject(std::string name, std::vector<std::string> argv, std::string log, bool fansOut)
        : name_(std::move(name)), argv_(std::move(argv)), log_(std::move(log)), fansOut_(fansOut) {}
    ~Subject() { Stop(); }

    const std::string& Name() const { return name_; }
    bool FansOut() const { return fansOut_; }
    pid_t Pid() const { return pid_; }

    bool Start(uint16_t port) {
        pid_ = ::fork();
        if (pid_ == 0) {
            int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            std::vector<char*> args;
            for (std::string& a : argv_)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            std::_Exit(127);
        }
        // Ready once it accepts a connection.
        const auto end = Clock::now() + 10s;
        while (Clock::now() < end) {
            int fd = Connect(port);
            if (fd >= 0) {
                ::close(fd);
                std::this_thread::sleep_for(kSettle);
                return true;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void Stop() {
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

private:
    std::string name_;
    std::vector<std::string> argv_;
    std::string log_;
    bool fansOut_;
    pid_t pid_ = -1;
};

// CPU time of a process and all its descendants, in seconds, from the scheduler's nanosecond counters
// of every thread (finer than the clock ticks of /proc/PID/stat).
double TreeCpuSeconds(pid_t root) {
    std::map<pid_t, pid_t> parent;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    while (dirent* entry = ::readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        if (close == std::string::npos || close + 4 >= text.size())
            continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state, ppid;
        fields >> state >> ppid;
        parent[pid] = static_cast<pid_t>(std::atoi(ppid.c_str()));
    }
    ::closedir(proc);
    double total = 0;
    for (const auto& entry : parent) {
        bool inTree = false;
        for (pid_t p = entry.first; p > 1 && !inTree; p = parent.count(p) ? parent[p] : 0)
            inTree = p == root;
        if (!inTree)
            continue;
        const std::string tasks = "/proc/" + std::to_string(entry.first) + "/task";
        DIR* dir = ::opendir(tasks.c_str());
        if (!dir)
            continue;
        while (dirent* task = ::readdir(dir)) {
            if (task->d_name[0] == '.')
                continue;
            std::ifstream schedstat(tasks + "/" + task->d_name + "/schedstat");
            double ns = 0;
            if (schedstat >> ns)
                total += ns / 1e9;
        }
        ::closedir(dir);
    }
    return total;
}

struct Results {
    std::optional<double> p50us, p99us;
    std::optional<double> toPortMBs, fromPortMBs;
    std::map<int, std::optional<double>> fanoutMBs;
    std::optional<double> idleCpu;
    std::vector<std::string> notes;
};

double MBs(size_t bytes, Clock::duration elapsed) {
    return static_cast<double>(bytes) / 1e6 / std::chrono::duration<double>(elapsed).count();
}

// Port data reaches a client only once the server has registered it: the far end sends a marker
// until every client has seen one, then the line is left to go quiet.
bool Handshake(Pty& pty, const std::vector<int>& clients) {
    std::vector<bool> seen(clients.size(), false);
    const auto end = Clock::now() + 10s;
    const unsigned char marker = 'S';
    while (std::count(seen.begin(), seen.end(), true) < static_cast<long>(clients.size())) {
        if (Clock::now() > end)
            return false;
        pty.WriteAll(&marker, 1);
        for (size_t i = 0; i < clients.size(); ++i) {
            char buffer[4096];
            while (WaitFd(clients[i], POLLIN, seen[i] ? 0 : 5)) {
                if (::recv(clients[i], buffer, sizeof(buffer), MSG_DONTWAIT) <= 0)
                    break;
                seen[i] = true;
            }
        }
    }
    // Whatever markers are still on their way are dropped.
    for (int quiet = 0; quiet < 3; ++quiet) {
        std::this_thread::sleep_for(100ms);
        for (int fd : clients) {
            char buffer[4096];
            while (::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
                quiet = 0;
        }
    }
    return true;
}

void Latency(Pty& pty, uint16_t port, const Options& options, Results& results) {
    int client = Connect(port);
    if (client < 0) {
        results.notes.push_back("latency: no connection");
        return;
    }
    std::atomic<bool> stop{false};
    // The device at the far end echoes what it gets.
    std::thread echo([&] {
        char buffer[65536];
        while (!stop.load()) {
            if (!WaitFd(pty.master, POLLIN, 50))
                continue;
            ssize_t n = ::read(pty.master, buffer, sizeof(buffer));
            if (n > 0)
                pty.WriteAll(reinterpret_cast<unsigned char*>(buffer), static_cast<size_t>(n));
        }
    });
    std::vector<double> samples;
    const char message[] = "ping-0123456789abcdefghijklmno\n"; // 32 bytes
    const size_t size = sizeof(message) - 1;
    bool failed = false;
    for (int i = 0; i < options.roundTrips + 100 && !failed; ++i) {
        auto begin = Clock::now();
        if (::send(client, message, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
            failed = true;
        size_t got = 0;
        char buffer[256];
        while (!failed && got < size) {
            if (!WaitFd(client, POLLIN, 5000)) {
                failed = true;
                break;
            }
            ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                failed = true;
            else
                got += static_cast<size_t>(n);
        }
        if (i >= 100)
            samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    stop = true;
    echo.join();
    ::close(client);
    pty.Drain(kSettle);
    if (failed || samples.empty()) {
        results.notes.push_back("latency: round trip lost");
        return;
    }
    std::sort(samples.begin(), samples.end());
    results.p50us = samples[samples.size() / 2];
    results.p99us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

void ToPort(Pty& pty, uint16_t port, const Options& options, Results& results) {
    const size_t bytes = options.mebibytes << 20;
    int client = Connect(port);
    if (client < 0) {
        results.notes.push_back("client->port: no connection");
        return;
    }
    std::string why;
    bool ok = false;
    auto begin = Clock::now();
    std::thread sender([&] { SendPattern(client, bytes); });
    {
        // The far end reads and checks.
        std::vector<unsigned char> buffer(1 << 16);
        uint64_t position = 0;
        ok = true;
        while (position < bytes) {
            if (!WaitFd(pty.master, POLLIN, 20000)) {
                why = "stalled after " + std::to_string(position) + " bytes";
                ok = false;
                break;
            }
            ssize_t n = ::read(pty.master, buffer.data(), buffer.size());
            if (n <= 0)
                continue;
            for (ssize_t i = 0; i < n && ok; ++i)
                if (buffer[static_cast<size_t>(i)] != PatternByte(position + static_cast<uint64_t>(i))) {
                    why = "wrong byte at " + std::to_string(position + static_cast<uint64_t>(i));
                    ok = false;
                }
            if (!ok)
                break;
            position += static_cast<uint64_t>(n);
        }
    }
    auto elapsed = Clock::now() - begin;
    ::shutdown(client, SHUT_RDWR);
    sender.join();
    ::close(client);
    pty.Drain(kSettle);
    if (ok)
        results.toPortMBs = MBs(bytes, elapsed);
    else
        results.notes.push_back("client->port: " + why);
}

// The far end writes `bytes` once; every client must receive all of it.
std::optional<double> FromPort(Pty& pty, uint16_t port, size_t bytes, int clients, std::string* why) {
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        int fd = Connect(port);
        if (fd < 0) {
            *why = "connection " + std::to_string(i) + " refused";
            for (int open : fds)
                ::close(open);
            return std::nullopt;
        }
        fds.push_back(fd);
    }
    std::optional<double> result;
    if (!Handshake(pty, fds)) {
        *why = "clients never saw port data";
    } else {
        std::vector<std::string> errors(fds.size());
        std::vector<char> ok(fds.size(), 0);
        auto begin = Clock::now();
        std::vector<std::thread> readers;
        for (size_t i = 0; i < fds.size(); ++i)
            readers.emplace_back([&, i] { ok[i] = ReceiveChecked(fds[i], bytes, 20s, &errors[i]); });
        std::vector<unsigned char> buffer(1 << 16);
        uint64_t position = 0;
        bool written = true;
        while (position < bytes && written) {
            size_t chunk = std::min(buffer.size(), static_cast<size_t>(bytes - position));
            FillPattern(buffer.data(), chunk, position);
            written = pty.WriteAll(buffer.data(), chunk);
            position += chunk;
        }
        for (auto& reader : readers)
            reader.join();
        auto elapsed = Clock::now() - begin;
        size_t good = static_cast<size_t>(std::count(ok.begin(), ok.end(), 1));
        if (!written)
            *why = "the server stopped reading the port";
        else if (good < fds.size())
            *why = std::to_string(fds.size() - good) + " of " + std::to_string(fds.size()) + " clients: " +
                   errors[static_cast<size_t>(std::find(ok.begin(), ok.end(), 0) - ok.begin())];
        else
            result = MBs(bytes * fds.size(), elapsed);
    }
    for (int fd : fds)
        ::close(fd);
    pty.Drain(kSettle);
    return result;
}

void IdleCpu(Subject& subject, uint16_t port, const Options& options, Results& results) {
    int client = Connect(port);
    std::this_thread::sleep_for(500ms);
    double before = TreeCpuSeconds(subject.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    results.idleCpu = TreeCpuSeconds(subject.Pid()) - before;
    if (client >= 0)
        ::close(client);
}

Results Measure(Subject& subject, Pty& pty, uint16_t port, const Options& options) {
    Results results;
    std::fprintf(stderr, "%s: latency\n", subject.Name().c_str());
    Latency(pty, port, options, results);
    std::fprintf(stderr, "%s: client -> port\n", subject.Name().c_str());
    ToPort(pty, port, options, results);
    std::fprintf(stderr, "%s: port -> client\n", subject.Name().c_str());
    std::string why;
    results.fromPortMBs = FromPort(pty, port, options.mebibytes << 20, 1, &why);
    if (!results.fromPortMBs)
        results.notes.push_back("port->client: " + why);
    for (int clients : {1, 16, 64}) {
        if (clients > 1 && !subject.FansOut()) {
            results.fanoutMBs[clients] = std::nullopt;
            continue;
        }
        std::fprintf(stderr, "%s: fan-out to %d\n", subject.Name().c_str(), clients);
        why.clear();
        results.fanoutMBs[clients] = FromPort(pty, port, options.fanoutMebibytes << 20, clients, &why);
        if (!results.fanoutMBs[clients])
            results.notes.push_back("fan-out " + std::to_string(clients) + ": " + why);
    }
    std::fprintf(stderr, "%s: idle\n", subject.Name().c_str());
    IdleCpu(subject, port, options, results);
    return results;
}

std::string Figure(const std::optional<double>& value, int decimals) {
    if (!value)
        return "n/a";
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, *value);
    return text;
}

std::string Ratio(const std::optional<double>& ours, const std::optional<double>& theirs) {
    if (!ours || !theirs)
        return "n/a";
    if (*theirs == 0)
        return *ours == 0 ? "1.00" : "inf";
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", *ours / *theirs);
    return text;
}

struct Row {
    const char* label;
    std::function<std::optional<double>(const Results&)> value;
    int decimals;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--host")
            options.host = value;
        else if (key == "--ser2net")
            options.ser2net = value;
        else if (key == "--socat")
            options.socat = value;
        else if (key == "--work")
            options.workDir = value;
        else if (key == "--mib")
            options.mebibytes = static_cast<size_t>(std::atoi(value.c_str()));
        else if (key == "--fanout-mib")
            options.fanoutMebibytes = static_cast<size_t>(std::atoi(value.c_str()));
        else if (key == "--idle")
            options.idleSeconds = std::atoi(value.c_str());
        else if (key == "--round-trips")
            options.roundTrips = std::atoi(value.c_str());
    }
    if (options.host.empty()) {
        std::fprintf(stderr,
                     "usage: bench_tcpserver --host PATH/ferrowind-host [--ser2net PATH] [--socat PATH] "
                     "[--work DIR] [--mib N] [--fanout-mib N] [--idle SECONDS] [--round-trips N]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    Pty pty;
    if (!pty.Open()) {
        std::perror("openpty");
        return 1;
    }
    const std::string& dir = options.workDir;

    std::vector<std::pair<std::string, Results>> all;
    auto run = [&](Subject& subject, uint16_t port) {
        if (!subject.Start(port)) {
            std::fprintf(stderr, "%s did not start; see its log in %s\n", subject.Name().c_str(),
                         dir.c_str());
            Results failed;
            failed.notes.push_back("did not start");
            all.emplace_back(subject.Name(), failed);
            return;
        }
        all.emplace_back(subject.Name(), Measure(subject, pty, port, options));
        subject.Stop();
        pty.Drain(300ms);
    };

    {
        uint16_t port = FreePort();
        std::ofstream config(dir + "/tcpserver.conf");
        config << "port COM7 = " << pty.path << "\n"
               << "device TcpServer = " << port << ";7;v001,115200,8,0,0,0,0,10,0,0,0,0;0;127.0.0.1;0;0;0\n";
        config.close();
        Subject ours("TcpServer", {options.host, "run", dir + "/tcpserver.conf"}, dir + "/tcpserver.log",
                     true);
        run(ours, port);
    }
    {
        uint16_t port = FreePort();
        std::ofstream config(dir + "/ser2net.yaml");
        config << "connection: &bench\n"
               << "  accepter: tcp,127.0.0.1," << port << "\n"
               << "  connector: serialdev," << pty.path << ",115200n81,local\n"
               << "  options:\n"
               << "    max-connections: 64\n";
        config.close();
        Subject ser2net(
            "ser2net", {options.ser2net, "-n", "-u", "-c", dir + "/ser2net.yaml", "-P", dir + "/ser2net.pid"},
            dir + "/ser2net.log", true);
        run(ser2net, port);
    }
    {
        uint16_t port = FreePort();
        // socat serves one client per child process, so it cannot fan out.
        Subject socat("socat",
                      {options.socat, "-t", "0.1",
                       "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                       "FILE:" + pty.path + ",rawer"},
                      dir + "/socat.log", false);
        run(socat, port);
    }

    const std::vector<Row> rows = {
        {"round trip p50 (us)", [](const Results& r) { return r.p50us; }, 0},
        {"round trip p99 (us)", [](const Results& r) { return r.p99us; }, 0},
        {"client -> port (MB/s)", [](const Results& r) { return r.toPortMBs; }, 1},
        {"port -> client (MB/s)", [](const Results& r) { return r.fromPortMBs; }, 1},
        {"fan-out 1 client (MB/s delivered)", [](const Results& r) { return r.fanoutMBs.at(1); }, 1},
        {"fan-out 16 clients (MB/s delivered)", [](const Results& r) { return r.fanoutMBs.at(16); }, 1},
        {"fan-out 64 clients (MB/s delivered)", [](const Results& r) { return r.fanoutMBs.at(64); }, 1},
        {"CPU while idle (s)", [](const Results& r) { return r.idleCpu; }, 3},
    };
    for (auto& [name, r] : all)
        for (int n : {1, 16, 64})
            r.fanoutMBs.emplace(n, std::nullopt);

    std::printf("| measure |");
    for (const auto& [name, r] : all)
        std::printf(" %s |", name.c_str());
    for (size_t i = 1; i < all.size(); ++i)
        std::printf(" ours / %s |", all[i].first.c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i < all.size() * 2 - 1; ++i)
        std::printf("---:|");
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("| %s |", row.label);
        for (const auto& [name, r] : all)
            std::printf(" %s |", Figure(row.value(r), row.decimals).c_str());
        for (size_t i = 1; i < all.size(); ++i)
            std::printf(" %s |", Ratio(row.value(all[0].second), row.value(all[i].second)).c_str());
        std::printf("\n");
    }
    for (const auto& [name, r] : all)
        for (const std::string& note : r.notes)
            std::printf("\n%s: %s", name.c_str(), note.c_str());
    std::printf("\n");
    return 0;
}
