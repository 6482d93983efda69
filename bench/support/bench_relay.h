// A device under test seen from its two far ends (a pseudo-terminal, a TCP peer, a UDP peer): round
// trips, checked throughput each way, CPU while idle and peak memory, over repeated runs.
#pragma once

#include "bench_io.h"
#include "bench_process.h"
#include "bench_report.h"

#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

struct Options {
    std::string host;     // our ferrowind-host
    std::string baseHost; // the build before a change, measured beside it when given
    std::string socat = "socat";
    std::string ser2net = "/usr/sbin/ser2net";
    std::string workDir = "/tmp";
    int runs = 5;
    size_t mebibytes = 256; // the most a throughput figure moves
    double seconds = 1;     // the longest a throughput figure runs, unless it moved the most first
    int idleSeconds = 10;
    int roundTrips = 1000;
    TransferSize Transfer() const { return TransferSize{uint64_t(mebibytes) << 20, seconds}; }
};
// Reads --host, --base-host, --socat, --ser2net, --work, --runs, --mib, --seconds, --idle,
// --round-trips; exits with the usage when --host is missing.
Options ParseOptions(int argc, char** argv);

// One far side. Stream ends move bytes as they come; datagram ends send at most `maxWrite` a time to
// `to` and receive from anyone.
struct End {
    int fd = -1;
    bool owned = true; // closed with the end
    bool datagram = false;
    sockaddr_in to{};
    size_t maxWrite = 65536;

    End() = default;
    End(const End&) = delete;
    End& operator=(const End&) = delete;
    ~End();
    static void Borrow(End& end, int fd);
    static void Datagram(End& end, int fd, uint16_t toPort);
    // Non-blocking: bytes taken, 0 when none can be now, -1 on an error.
    long Write(const unsigned char* data, size_t count);
    long Read(unsigned char* buffer, size_t count);
};

// One subject's run: the process and its two ends, connected. A floor has no process, only ends.
struct Trial {
    std::unique_ptr<Subject> subject;
    std::unique_ptr<Pty> pty; // a floor's own pseudo-terminal
    End a, b;
};
// Starts a subject for one run and connects its ends; the text says why when it cannot.
using TrialMaker = std::function<std::optional<std::string>(Trial&, int run)>;
struct Contender {
    std::string name;
    TrialMaker make;
};

// Our contender, and the base build's beside it when one was given: `ours` makes one from a name and
// a host binary.
std::vector<Contender>
OursAndBase(const Options& options, const std::string& name,
            const std::function<Contender(const std::string& name, const std::string& host)>& ours);

// The harness's own floor, the same measures with nothing between the two ends: a pseudo-terminal
// (slave -> master) and a loopback TCP connection. Every table shows both beside the contenders.
Contender PtyFloor();
Contender TcpFloor();

// Runs every contender `runs` times, interleaved, and prints the table with the given comparisons
// (ours, other); by default the first is ours, compared with each other one. The floors are added as
// the last columns, measured in the same rounds and compared with nothing. Returns the exit code.
int RunRelayBench(const Options& options, const std::vector<Contender>& contenders, const std::string& aName,
                  const std::string& bName, std::vector<std::pair<size_t, size_t>> ratios = {});

// Sends the pattern from one end to the other for as long as `size` says, checked there; MB/s, or the
// reason in *why. With a datagram end, at most 64 KiB are on their way at once, so none is dropped for
// want of room.
std::optional<double> Throughput(End& from, End& to, const TransferSize& size, std::string* why);
// 32-byte messages from a, echoed at b, `count` times after 100 warm-up trips: p50 and p99 in us.
std::optional<std::pair<double, double>> RoundTrips(End& a, End& b, int count, std::string* why);

// The measures of one run, added to the report under the subject's index.
void MeasureRelay(Trial& trial, const Options& options, Report& report, size_t subject,
                  const std::string& aName, const std::string& bName);

// socat's command line over two or more addresses, after its `options`: at its defaults (8 KiB a
// transfer, Nagle on) or tuned (64 KiB a transfer, the largest datagram over UDP, TCP_NODELAY on
// every TCP address).
std::vector<std::string> SocatCommand(const Options& options, bool tuned, std::vector<std::string> addresses,
                                      std::vector<std::string> socatOptions = {});
// "socat" or "socat tuned".
inline std::string SocatName(bool tuned) {
    return tuned ? "socat tuned" : "socat";
}

// A configuration file in the work folder; returns its path.
std::string WriteFile(const Options& options, const std::string& name, const std::string& text);
// Hex of a text, as settings records carry transformer lists.
std::string Hex(const std::string& text);

} // namespace bench
