// Serial-to-TCP servers side by side: our TcpServer (run by ferrowind-host), ser2net at its defaults and
// tuned, and socat, each serving the same pseudo-terminal on 127.0.0.1, in interleaved repeated runs.
// The bench plays the device at the far side of the pseudo-terminal and the TCP clients, and measures
// round trips, throughput each way (checked byte for byte), fan-out to many clients, CPU while idle and
// peak memory.
#include "bench_io.h"
#include "bench_process.h"
#include "bench_relay.h"
#include "bench_report.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

// Time for connections just closed to be gone, with whatever they still had to read or write.
constexpr auto kSettle = 300ms;
// A slow client's receive buffer.
constexpr int kSlowClientBuffer = 16 * 1024;

struct Server {
    std::string name;
    bool fansOut;
    // The subject serving the pseudo-terminal on a port.
    std::function<std::unique_ptr<Subject>(uint16_t port)> make;
    // Measured only for its CPU per MB moved port -> client.
    bool cpuPerMBOnly = false;
    // Served 256 clients within the bench's time: ser2net at its defaults takes minutes to accept them.
    bool wideFanOut = true;
};

// A program built beside this bench.
std::string BesideThisBench(const std::string& name) {
    std::error_code error;
    return (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / name).string();
}

double MBs(size_t bytes, Clock::duration elapsed) {
    return static_cast<double>(bytes) / 1e6 / std::chrono::duration<double>(elapsed).count();
}

// Port data reaches a client only once the server has registered it: the far end sends a marker
// until every client has seen one, then the line is left to go quiet.
bool Handshake(Pty& pty, const std::vector<int>& clients) {
    std::vector<bool> seen(clients.size(), false);
    const auto end = Clock::now() + 10s;
    const unsigned char marker = 'S';
    // A marker sent before a client was registered never reaches that client, so each round sends
    // a new one until all have seen data or the 10 s are over.
    while (std::count(seen.begin(), seen.end(), true) < static_cast<long>(clients.size())) {
        if (Clock::now() > end)
            return false;
        WriteAllFd(pty.master, &marker, 1);
        for (size_t i = 0; i < clients.size(); ++i) {
            char buffer[4096];
            // Clients that have seen a marker are only emptied, without waiting; the time is spent
            // on those still missing one.
            while (WaitFd(clients[i], POLLIN, seen[i] ? 0 : 5)) {
                // A closed or failing client ends its own turn only; it stays unseen, and the
                // deadline ends the handshake.
                if (::recv(clients[i], buffer, sizeof(buffer), MSG_DONTWAIT) <= 0)
                    break;
                seen[i] = true;
            }
        }
    }
    // Late markers would be taken for the start of the checked data. Any byte sets quiet back to
    // 0, which the loop raises to 1, so two more silent passes of 100 ms must follow before the
    // line counts as quiet.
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

// One client beside the far end of the port, for the measures both kinds of benchmark share.
struct OneClient {
    // The client end is a new connection that the caller must close; the port end is borrowed from
    // the shared pseudo-terminal and must stay open.
    End client, port;
    bool Connect(Pty& pty, uint16_t tcpPort) {
        // The namespace is needed: inside this struct, plain Connect would find the member
        // function.
        client.fd = bench::Connect(tcpPort);
        End::Borrow(port, pty.master);
        return client.fd >= 0;
    }
};

// Gives the p50 and p99 in microseconds, in that order, as Measure files them; without a value,
// the reason is in why.
std::optional<std::pair<double, double>> RoundTrips(Pty& pty, uint16_t port, int count, std::string* why) {
    OneClient one;
    if (!one.Connect(pty, port)) {
        *why = "no connection";
        return std::nullopt;
    }
    auto trips = bench::RoundTrips(one.client, one.port, count, why);
    CloseFd(one.client.fd);
    // After the close the server may still pass on bytes it holds. They are read away here so that
    // the next measure does not start with them.
    Drain(pty.master, kSettle);
    return trips;
}

std::optional<double> ToPort(Pty& pty, uint16_t port, const TransferSize& size, std::string* why) {
    OneClient one;
    if (!one.Connect(pty, port)) {
        *why = "no connection";
        return std::nullopt;
    }
    auto rate = Throughput(one.client, one.port, size, why);
    CloseFd(one.client.fd);
    Drain(pty.master, kSettle);
    return rate;
}

// What a transfer from the port to its clients measured: each client's rate (all receive the same
// bytes) and the CPU the subject's tree spent per MB delivered.
struct FanOut {
    double perClientMBs = 0;
    std::optional<double> cpuMsPerMB;
};

// Reads what reaches it at about `bytesPerSecond` until told to stop, checking nothing: a client that
// keeps its connection but takes little.
void ReadSlowly(int fd, double bytesPerSecond, const std::atomic<bool>& stop) {
    const auto begin = Clock::now();
    uint64_t taken = 0;
    char buffer[4096];
    while (!stop.load()) {
        const double due = std::chrono::duration<double>(Clock::now() - begin).count() * bytesPerSecond;
        if (static_cast<double>(taken) + sizeof(buffer) > due) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return; // dropped by the server
        if (n > 0)
            taken += static_cast<uint64_t>(n);
        else
            WaitFd(fd, POLLIN, 5);
    }
}

// The far end writes for as long as `size` says; each of `clients` must receive all of it, checked,
// while `slowClients` more connections read at `slowRate` bytes a second beside them.
std::optional<FanOut> FromPort(Pty& pty, uint16_t port, const TransferSize& size, int clients,
                               std::string* why, pid_t subject = -1, int slowClients = 0,
                               double slowRate = 0) {
    std::vector<int> fds;
    for (int i = 0; i < clients + slowClients; ++i) {
        // A slow client's own buffer is small, so what it holds back shows within the transfer.
        int fd = i < clients ? Connect(port) : Connect(port, kSlowClientBuffer);
        if (fd < 0) {
            *why = "connection " + std::to_string(i) + " refused";
            for (int open : fds)
                ::close(open);
            return std::nullopt;
        }
        fds.push_back(fd);
    }
    std::optional<FanOut> result;
    if (!Handshake(pty, fds)) {
        *why = "clients never saw port data";
    } else {
        for (int fd : fds)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        std::vector<std::string> errors(static_cast<size_t>(clients));
        std::vector<std::atomic<uint64_t>> got(static_cast<size_t>(clients));
        std::vector<char> ok(static_cast<size_t>(clients), 0);
        std::atomic<uint64_t> total{kNotYetKnown};
        std::atomic<bool> stopSlow{false};
        const double cpuBefore = subject > 0 ? TreeCpuSeconds(subject) : 0;
        auto begin = Clock::now();
        std::vector<std::thread> readers;
        for (size_t i = 0; i < static_cast<size_t>(clients); ++i)
            readers.emplace_back([&, i] { ok[i] = ReceiveChecked(fds[i], total, 5s, &errors[i], &got[i]); });
        std::vector<std::thread> slow;
        for (size_t i = static_cast<size_t>(clients); i < fds.size(); ++i)
            slow.emplace_back([&, i] { ReadSlowly(fds[i], slowRate, stopSlow); });
        std::vector<unsigned char> buffer(1 << 16);
        uint64_t position = 0;
        bool written = true;
        while (!size.Done(position, begin) && written) {
            size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size.bytes - position));
            FillPattern(buffer.data(), chunk, position);
            written = WriteAllFd(pty.master, buffer.data(), chunk, 5s);
            if (written)
                position += chunk;
        }
        // Beside a slow client the figure is what the fast ones got while the far end wrote; they are
        // not waited for, since a held one would take as long as the slow one.
        const auto wrote = Clock::now() - begin;
        uint64_t least = UINT64_MAX;
        for (const auto& count : got)
            least = std::min<uint64_t>(least, count.load());
        total = slowClients > 0 ? 0 : position;
        for (auto& reader : readers)
            reader.join();
        auto elapsed = Clock::now() - begin;
        const double cpu = subject > 0 ? TreeCpuSeconds(subject) - cpuBefore : 0;
        stopSlow = true;
        for (auto& reader : slow)
            reader.join();
        size_t good = static_cast<size_t>(std::count(ok.begin(), ok.end(), 1));
        const bool wrongByte = std::any_of(errors.begin(), errors.end(),
                                           [](const std::string& e) { return e.rfind("wrong", 0) == 0; });
        if (slowClients > 0 && !wrongByte) {
            result = FanOut{MBs(least, wrote), std::nullopt};
        } else if (!written)
            *why = "the server stopped reading the port";
        else if (good < static_cast<size_t>(clients))
            *why =
                std::to_string(static_cast<size_t>(clients) - good) + " of " + std::to_string(clients) +
                " clients: " + errors[static_cast<size_t>(std::find(ok.begin(), ok.end(), 0) - ok.begin())];
        else {
            result = FanOut{MBs(position, elapsed), std::nullopt};
            if (subject > 0)
                result->cpuMsPerMB = cpu * 1000 / (static_cast<double>(position) * clients / 1e6);
        }
    }
    for (int fd : fds)
        ::close(fd);
    Drain(pty.master, kSettle);
    return result;
}

// The clients' side of a fan-out figure: how many clients read at full speed.
const int kFanOuts[] = {1, 64, 256};
// A slow client beside a fast one reads this many bytes a second, over a transfer this long: long
// enough for the server's own buffering for it to fill.
constexpr double kSlowClientRate = 64 * 1024;
constexpr double kSlowClientSeconds = 3;

std::string Clients(int count) {
    return std::to_string(count) + (count == 1 ? " client" : " clients");
}

// The harness alone, the same ends with nothing between them: round trips and both directions.
void MeasureFloor(const Contender& floor, const Options& options, Report& report, size_t index) {
    Trial trial;
    if (auto failed = floor.make(trial, 0)) {
        report.Note(index, *failed);
        return;
    }
    std::string why;
    auto trips = RoundTrips(trial.a, trial.b, options.roundTrips, &why);
    report.Add("round trip p50 (us)", 0, Sense::Time, index,
               trips ? std::optional(trips->first) : std::nullopt);
    report.Add("round trip p99 (us)", 0, Sense::Time, index,
               trips ? std::optional(trips->second) : std::nullopt);
    Drain(trial.b.fd, 100ms);
    report.Add("client -> port (MB/s)", 1, Sense::Rate, index,
               Throughput(trial.a, trial.b, options.Transfer(), &why));
    Drain(trial.a.fd, 100ms);
    report.Add("port -> client (MB/s)", 1, Sense::Rate, index,
               Throughput(trial.b, trial.a, options.Transfer(), &why));
}

void Measure(const Server& server, Subject& subject, Pty& pty, uint16_t port, const Options& options,
             Report& report, size_t index) {
    std::string why;
    auto lost = [&](const std::string& what) { report.Note(index, what + ": " + why); };
    const std::string cpuLabel = "CPU per MB port -> client, one client (ms)";
    if (server.cpuPerMBOnly) {
        auto one = FromPort(pty, port, options.Transfer(), 1, &why, subject.Pid());
        if (!one)
            lost("port -> client");
        report.Add(cpuLabel, 2, Sense::Amount, index, one ? one->cpuMsPerMB : std::nullopt);
        return;
    }
    auto trips = RoundTrips(pty, port, options.roundTrips, &why);
    if (!trips)
        lost("round trip");
    report.Add("round trip p50 (us)", 0, Sense::Time, index,
               trips ? std::optional(trips->first) : std::nullopt);
    report.Add("round trip p99 (us)", 0, Sense::Time, index,
               trips ? std::optional(trips->second) : std::nullopt);
    auto toPort = ToPort(pty, port, options.Transfer(), &why);
    if (!toPort)
        lost("client -> port");
    report.Add("client -> port (MB/s)", 1, Sense::Rate, index, toPort);
    std::optional<double> alone;
    for (int clients : kFanOuts) {
        const std::string label = clients == 1 ? "port -> client" : "fan-out " + Clients(clients);
        std::optional<FanOut> rate;
        if (clients == 1 || (server.fansOut && (clients <= 64 || server.wideFanOut))) {
            rate = FromPort(pty, port, options.Transfer(), clients, &why, subject.Pid());
            if (!rate)
                lost(label);
        }
        report.Add(label + (clients == 1 ? " (MB/s)" : ", per client (MB/s)"), 2, Sense::Rate, index,
                   rate ? std::optional(rate->perClientMBs) : std::nullopt);
        // What each of many gets against what one client got in the same round.
        if (clients == 1 && rate)
            alone = rate->perClientMBs;
        if (clients > 1)
            report.Add(label + ", share of the one-client rate", 2, Sense::Rate, index,
                       rate && alone && *alone > 0 ? std::optional(rate->perClientMBs / *alone)
                                                   : std::nullopt);
        report.Add("CPU per MB " + label + (clients == 1 ? ", one client" : ", delivered") + " (ms)", 2,
                   Sense::Amount, index, rate ? rate->cpuMsPerMB : std::nullopt);
    }
    const std::string slowLabel = "fast client beside a 64 KiB/s one (MB/s)";
    std::optional<FanOut> beside;
    if (server.fansOut) {
        TransferSize longer = options.Transfer();
        longer.seconds = std::max(longer.seconds, kSlowClientSeconds);
        beside = FromPort(pty, port, longer, 1, &why, subject.Pid(), 1, kSlowClientRate);
        if (!beside)
            lost(slowLabel);
    }
    report.Add(slowLabel, 1, Sense::Rate, index, beside ? std::optional(beside->perClientMBs) : std::nullopt);
    int client = Connect(port);
    std::this_thread::sleep_for(500ms);
    const double before = TreeCpuSeconds(subject.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    const double idle = TreeCpuSeconds(subject.Pid()) - before;
    report.Add("CPU while idle, one client (s per 10 s)", 3, Sense::Amount, index,
               idle * 10 / std::max(1, options.idleSeconds));
    report.Add("peak resident memory (MiB)", 1, Sense::Amount, index, TreePeakResidentMiB(subject.Pid()));
    if (client >= 0)
        ::close(client);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    Pty pty;
    if (!pty.Open()) {
        std::perror("openpty");
        return 1;
    }
    const std::string& dir = options.workDir;
    auto ours = [&](const std::string& name, const std::string& host) {
        return Server{name, true, [&, name, host](uint16_t port) {
                          const std::string config = WriteFile(
                              options, "tcpserver.conf",
                              "port COM7 = " + pty.path + "\ndevice TcpServer = " + std::to_string(port) +
                                  ";7;v001,115200,8,0,0,0,0,10,0,0,0,0;0;127.0.0.1;0;0;0\n");
                          return std::make_unique<Subject>(
                              name, std::vector<std::string>{host, "run", config}, dir + "/" + name + ".log");
                      }};
    };
    // ser2net's defaults wait after each character for more (chardelay); tuned, it sends at once from
    // 64 KiB buffers.
    auto ser2net = [&](const std::string& name, const std::string& options_) {
        return Server{name, true, [&, name, options_](uint16_t port) {
                          const std::string config = WriteFile(
                              options, name + ".yaml",
                              "connection: &bench\n  accepter: tcp,127.0.0.1," + std::to_string(port) +
                                  "\n  connector: serialdev," + pty.path +
                                  ",115200n81,local\n  options:\n    max-connections: 300\n" + options_);
                          return std::make_unique<Subject>(
                              name,
                              std::vector<std::string>{options.ser2net, "-n", "-u", "-c", config, "-P",
                                                       dir + "/" + name + ".pid"},
                              dir + "/" + name + ".log");
                      }};
    };
    std::vector<Server> servers{ours("TcpServer", options.host)};
    if (!options.baseHost.empty())
        servers.push_back(ours("TcpServer base", options.baseHost));
    servers.push_back(ser2net("ser2net", ""));
    servers.back().wideFanOut = false;
    servers.push_back(ser2net("ser2net tuned", "    chardelay: false\n    dev-to-net-bufsize: 65536\n"
                                               "    net-to-dev-bufsize: 65536\n"));
    // socat serves one client per child process, each with its own open of the port: no fan-out.
    auto socat = [&](bool tuned) {
        return Server{
            SocatName(tuned), false, [&, tuned](uint16_t port) {
                return std::make_unique<Subject>(
                    SocatName(tuned),
                    SocatCommand(options, tuned,
                                 {"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                                  "FILE:" + pty.path + ",rawer"},
                                 {"-t", "0.1"}),
                    dir + "/" + SocatName(tuned) + ".log");
            }};
    };
    for (bool tuned : {false, true})
        servers.push_back(socat(tuned));
    // What our pass loop costs at the least, built beside this bench.
    const std::string passLoop = BesideThisBench("bench_pass_loop");
    servers.push_back(Server{"pass loop", false,
                             [&](uint16_t port) {
                                 return std::make_unique<Subject>(
                                     "pass loop",
                                     std::vector<std::string>{passLoop, std::to_string(port), pty.path},
                                     dir + "/pass-loop.log");
                             },
                             true});

    const std::vector<Contender> floors{PtyFloor(), TcpFloor()};
    std::vector<std::string> names;
    for (const Server& s : servers)
        names.push_back(s.name);
    for (const Contender& floor : floors)
        names.push_back(floor.name);
    Report report(names);
    for (int run = 0; run < options.runs; ++run) {
        for (size_t i = 0; i < servers.size(); ++i) {
            std::fprintf(stderr, "run %d/%d: %s\n", run + 1, options.runs, servers[i].name.c_str());
            const auto began = Clock::now();
            const uint16_t port = FreePort();
            auto subject = servers[i].make(port);
            if (!subject->Start(port)) {
                report.Note(i, "did not start; see its log in " + dir);
                continue;
            }
            Measure(servers[i], *subject, pty, port, options, report, i);
            subject->Stop();
            Drain(pty.master, 300ms);
            std::fprintf(stderr, "  %.0f s\n", std::chrono::duration<double>(Clock::now() - began).count());
        }
        for (size_t f = 0; f < floors.size(); ++f) {
            std::fprintf(stderr, "run %d/%d: %s\n", run + 1, options.runs, floors[f].name.c_str());
            MeasureFloor(floors[f], options, report, servers.size() + f);
        }
    }
    std::vector<std::pair<size_t, size_t>> ratios;
    for (size_t i = 1; i < servers.size(); ++i)
        ratios.emplace_back(0, i);
    report.Print(stdout, ratios);
    return 0;
}
