// Idle serial-to-TCP servers: 1, 10 and 50 TcpServer devices in one host, each on a pseudo-terminal of
// its own with no client and no input, beside ser2net serving the same number of ports. Per run: the
// CPU the process tree spends (the scheduler's nanosecond counters) and how often its threads wake
// (voluntary context switches), over the idle time.
#include "bench_io.h"
#include "bench_process.h"
#include "bench_relay.h"
#include "bench_report.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <thread>

using namespace bench;

namespace {

const int kDeviceCounts[] = {1, 10, 50};

// Voluntary context switches of every thread of a process: each one is a wait that ended.
double VoluntarySwitches(pid_t pid) {
    // Adds up the counts the kernel keeps per thread under /proc. They are running totals, so a
    // caller takes two readings and subtracts; a process that cannot be read counts as 0.
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return 0;
    while (dirent* task = ::readdir(dir)) {
        if (task->d_name[0] == '.')
            continue;
        // A thread that ended since the folder was read has no file to open, and simply adds
        // nothing.
        std::ifstream status(tasks + "/" + task->d_name + "/status");
        std::string line;
        // Matching at the start of the line leaves out the "nonvoluntary_ctxt_switches:" line,
        // which contains the same text. The 24 is the length of the matched label, and atof skips
        // the blank after it.
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::atof(line.c_str() + 24);
    }
    ::closedir(dir);
    return total;
}

// One column of the table. `make` writes the configuration and builds the subject but does not
// start it; it expects as many ports as pseudo-terminals, paired by index.
struct Kind {
    std::string name;
    // The subject serving each of `ptys` on the TCP port of the same place in `ports`.
    std::function<std::unique_ptr<Subject>(const std::vector<std::unique_ptr<Pty>>& ptys,
                                           const std::vector<uint16_t>& ports)>
        make;
};

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    const std::string& dir = options.workDir;
    auto ours = [&](const std::string& name, const std::string& host) {
        return Kind{name, [&, name, host](const std::vector<std::unique_ptr<Pty>>& ptys,
                                          const std::vector<uint16_t>& ports) {
                        std::string text;
                        // Device i uses COM number i + 10 in both its port line and its device
                        // line: the first is COM10 with 10, the fiftieth COM59 with 59. The two
                        // loops must keep the same offset.
                        for (size_t i = 0; i < ptys.size(); ++i)
                            text += "port COM" + std::to_string(i + 10) + " = " + ptys[i]->path + "\n";
                        for (size_t i = 0; i < ptys.size(); ++i)
                            text += "device TcpServer = " + std::to_string(ports[i]) + ";" +
                                    std::to_string(i + 10) +
                                    ";v001,115200,8,0,0,0,0,10,0,0,0,0;0;127.0.0.1;0;0;0\n";
                        const std::string config = WriteFile(options, "idle-devices.conf", text);
                        return std::make_unique<Subject>(name, std::vector<std::string>{host, "run", config},
                                                         dir + "/" + name + "-idle.log");
                    }};
    };
    // Ours goes in first because the ratios at the end compare index 0 with each later kind.
    std::vector<Kind> kinds{ours("TcpServer", options.host)};
    if (!options.baseHost.empty())
        kinds.push_back(ours("TcpServer base", options.baseHost));
    kinds.push_back(Kind{"ser2net tuned", [&](const std::vector<std::unique_ptr<Pty>>& ptys,
                                              const std::vector<uint16_t>& ports) {
                             std::string text;
                             // Each connection has its own anchor, port0, port1 and so on, so the
                             // entries stay distinct within the one file.
                             for (size_t i = 0; i < ptys.size(); ++i)
                                 text += "connection: &port" + std::to_string(i) +
                                         "\n  accepter: tcp,127.0.0.1," + std::to_string(ports[i]) +
                                         "\n  connector: serialdev," + ptys[i]->path +
                                         ",115200n81,local\n  options:\n    chardelay: false\n"
                                         "    dev-to-net-bufsize: 65536\n    net-to-dev-bufsize: 65536\n";
                             const std::string config = WriteFile(options, "idle-devices.yaml", text);
                             return std::make_unique<Subject>(
                                 "ser2net tuned",
                                 std::vector<std::string>{options.ser2net, "-n", "-u", "-c", config, "-P",
                                                          dir + "/idle-ser2net.pid"},
                                 dir + "/ser2net-idle.log");
                         }});
    std::vector<std::string> names;
    for (const Kind& k : kinds)
        names.push_back(k.name);
    Report report(names);
    // Runs are the outer loop, so the kinds take turns and a slow change in the machine's load
    // falls on all of them rather than on one. Rows appear in the order they are first added, so
    // the counts come out as 1, 10, 50.
    for (int run = 0; run < options.runs; ++run)
        for (int devices : kDeviceCounts)
            for (size_t i = 0; i < kinds.size(); ++i) {
                std::fprintf(stderr, "run %d/%d: %s, %d idle\n", run + 1, options.runs, kinds[i].name.c_str(),
                             devices);
                // Made anew for each measurement. Being declared before the subject, they are
                // destroyed after it, also when the round is cut short by a failed start.
                std::vector<std::unique_ptr<Pty>> ptys;
                for (int d = 0; d < devices; ++d) {
                    ptys.push_back(std::make_unique<Pty>());
                    if (!ptys.back()->Open())
                        return 1;
                }
                std::vector<uint16_t> ports;
                // A number that FreePort gives twice is dropped and another asked for, so each
                // device has a port of its own.
                while (ports.size() < ptys.size())
                    if (uint16_t port = FreePort();
                        std::find(ports.begin(), ports.end(), port) == ports.end())
                        ports.push_back(port);
                auto subject = kinds[i].make(ptys, ports);
                // Part of the measure's text, which is the key of its row: it must read the same
                // in each run and for each kind, or the samples would be split over several rows.
                const std::string what = std::to_string(devices) + (devices == 1 ? " device" : " devices");
                // The port handed over is that of the last device in the configuration.
                if (!subject->Start(ports.back())) {
                    // No sample is added for this run, so the figures rest on the other runs, or
                    // show n/a when there are none.
                    report.Note(i, what + ": did not start; see its log in " + dir);
                    continue;
                }
                std::this_thread::sleep_for(1s); // the probe's connection is gone
                // Both counters run from the start of the process, so these readings take the cost
                // of starting up and of the probe out of the figures.
                const double cpu = TreeCpuSeconds(subject->Pid());
                const double switches = VoluntarySwitches(subject->Pid());
                std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
                // With --idle 0 the divisor is still 1.
                const double seconds = std::max(1, options.idleSeconds);
                // Scaled to ten seconds whatever the idle time: 0.05 s spent over 20 s gives 0.05
                // * 10 / 20 = 0.025.
                report.Add("CPU while idle, " + what + " (s per 10 s)", 4, Sense::Amount, i,
                           (TreeCpuSeconds(subject->Pid()) - cpu) * 10 / seconds);
                report.Add("wake-ups per second, " + what, 1, Sense::Amount, i,
                           (VoluntarySwitches(subject->Pid()) - switches) / seconds);
                // Stopped only after the second readings, which need the process alive.
                subject->Stop();
            }
    std::vector<std::pair<size_t, size_t>> ratios;
    for (size_t i = 1; i < kinds.size(); ++i)
        ratios.emplace_back(0, i);
    report.Print(stdout, ratios);
    return 0;
}
