#include "bench_relay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace bench {

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--host")
            options.host = value;
        else if (key == "--base-host")
            options.baseHost = value;
        else if (key == "--socat")
            options.socat = value;
        else if (key == "--ser2net")
            options.ser2net = value;
        else if (key == "--work")
            options.workDir = value;
        else if (key == "--runs")
            options.runs = std::max(1, std::atoi(value.c_str()));
        else if (key == "--mib")
            options.mebibytes = static_cast<size_t>(std::atoi(value.c_str()));
        else if (key == "--seconds")
            options.seconds = std::atof(value.c_str());
        else if (key == "--idle")
            options.idleSeconds = std::atoi(value.c_str());
        else if (key == "--round-trips")
            options.roundTrips = std::atoi(value.c_str());
    }
    if (options.host.empty()) {
        std::fprintf(stderr,
                     "usage: %s --host PATH/ferrowind-host [--base-host PATH] [--socat PATH] "
                     "[--ser2net PATH] [--work DIR] [--runs N] [--mib N] [--seconds S] "
                     "[--idle SECONDS] [--round-trips N]\n",
                     argv[0]);
        std::exit(2);
    }
    return options;
}

End::~End() {
    if (owned)
        CloseFd(fd);
}

void End::Borrow(End& end, int fd) {
    // Whatever `fd` held before is not closed, so call this on a fresh End.
    end.fd = fd;
    end.owned = false;
}

void End::Datagram(End& end, int fd, uint16_t toPort) {
    // The End keeps `owned` set, so it closes this socket.
    end.fd = fd;
    end.datagram = true;
    end.to.sin_family = AF_INET;
    end.to.sin_port = htons(toPort);
    end.to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    end.maxWrite = 1024;
}

long End::Write(const unsigned char* data, size_t count) {
    ssize_t n;
    // A short write is therefore normal, and callers go on from the count returned.
    count = std::min(count, maxWrite);
    if (datagram)
        n = ::sendto(fd, data, count, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    else
        n = ::send(fd, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    // write has no per-call flag like MSG_DONTWAIT, so the descriptor itself must be non-blocking,
    // as Pty::Open makes the master.
    if (n < 0 && errno == ENOTSOCK)
        n = ::write(fd, data, count); // a pseudo-terminal's master, non-blocking
    if (n >= 0)
        return static_cast<long>(n);
    // ENOBUFS means a queue is full for the moment, so it counts as busy, not broken.
    return errno == EAGAIN || errno == EINTR || errno == ENOBUFS ? 0 : -1;
}

long End::Read(unsigned char* buffer, size_t count) {
    ssize_t n = ::recv(fd, buffer, count, MSG_DONTWAIT);
    if (n < 0 && errno == ENOTSOCK)
        n = ::read(fd, buffer, count);
    if (n > 0)
        return static_cast<long>(n);
    // On a stream, 0 bytes means the peer closed; on a datagram socket it is just an empty
    // message, which falls through to 0.
    if (n == 0 && !datagram)
        return -1;
    return n < 0 && errno != EAGAIN && errno != EINTR ? -1 : 0;
}

namespace {

bool WriteAll(End& end, const unsigned char* data, size_t count, std::chrono::milliseconds stall) {
    size_t done = 0;
    while (done < count) {
        long n = end.Write(data + done, count - done);
        if (n < 0)
            return false;
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // The limit applies to each wait, so it starts again after any progress.
        if (!WaitFd(end.fd, POLLOUT, static_cast<int>(stall.count())))
            return false;
    }
    return true;
}

void DrainEnds(Trial& trial) {
    // Ends after three silent rounds of 100 ms. Data sets the count back to 0 and the loop then
    // steps it to 1, so two more silent rounds must follow the last data.
    for (int quiet = 0; quiet < 3; ++quiet) {
        std::this_thread::sleep_for(100ms);
        unsigned char buffer[65536];
        for (End* end : {&trial.a, &trial.b})
            while (end->Read(buffer, sizeof(buffer)) > 0)
                quiet = 0;
    }
}

// Markers from one end until the other sees one: the path is live end to end.
bool Handshake(End& from, End& to) {
    const auto end = Clock::now() + 15s;
    const unsigned char marker = 'S';
    while (Clock::now() < end) {
        // A marker that is lost or not yet taken does no harm, since another follows within about
        // 20 ms. Several may still be under way on return, so drain the ends before measuring.
        if (from.Write(&marker, 1) < 0)
            return false;
        unsigned char buffer[4096];
        if (WaitFd(to.fd, POLLIN, 20) && to.Read(buffer, sizeof(buffer)) > 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<double> Throughput(End& from, End& to, const TransferSize& size, std::string* why) {
    const uint64_t window = from.datagram || to.datagram ? 64 * 1024 : UINT64_MAX;
    std::atomic<uint64_t> received{0}, total{kNotYetKnown};
    std::atomic<bool> stop{false};
    bool sent = true;
    const auto begin = Clock::now();
    std::thread sender([&] {
        // The pattern from `filled` on, made once per block: a write that takes part of it, or none,
        // is not paid for with a second fill.
        std::vector<unsigned char> buffer(1 << 16);
        uint64_t position = 0, filled = 0;
        FillPattern(buffer.data(), buffer.size(), 0);
        RoomWait waitForRoom;
        while (!size.Done(position, begin) && !stop.load()) {
            uint64_t room = window == UINT64_MAX ? buffer.size() : window - (position - received.load());
            if (room == 0 || room > window) {
                std::this_thread::sleep_for(50us);
                continue;
            }
            if (position - filled >= buffer.size()) {
                filled = position;
                FillPattern(buffer.data(), buffer.size(), filled);
            }
            const size_t offset = static_cast<size_t>(position - filled);
            size_t chunk = static_cast<size_t>(
                std::min<uint64_t>({buffer.size() - offset, room, size.bytes - position, from.maxWrite}));
            long n = from.Write(buffer.data() + offset, chunk);
            if (n < 0) {
                sent = false;
                break;
            }
            if (n > 0)
                waitForRoom.Took();
            else if (!waitForRoom.Wait(from.fd, 10s)) {
                sent = false;
                break;
            }
            position += static_cast<uint64_t>(n);
        }
        total = position;
    });
    std::vector<unsigned char> buffer(1 << 16);
    uint64_t position = 0;
    bool ok = true;
    auto lastByte = Clock::now();
    while (position < total.load()) {
        long n =
            to.Read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), total - position)));
        if (n < 0) {
            *why = "closed after " + std::to_string(position) + " bytes";
            ok = false;
            break;
        }
        if (n == 0) {
            // Read first, wait only when nothing came: one call per read while bytes flow.
            if (Clock::now() - lastByte > 10s) {
                *why = "stalled after " + std::to_string(position) + " bytes";
                ok = false;
                break;
            }
            WaitFd(to.fd, POLLIN, 10);
            continue;
        }
        for (long i = 0; i < n && ok; ++i)
            if (buffer[static_cast<size_t>(i)] != PatternByte(position + static_cast<uint64_t>(i))) {
                *why = "wrong byte at " + std::to_string(position + static_cast<uint64_t>(i));
                ok = false;
            }
        if (!ok)
            break;
        position += static_cast<uint64_t>(n);
        received.store(position);
        lastByte = Clock::now();
    }
    const auto elapsed = Clock::now() - begin;
    stop = true;
    sender.join();
    if (!sent && ok) {
        *why = "the sender's end failed";
        ok = false;
    }
    if (!ok)
        return std::nullopt;
    return static_cast<double>(position) / 1e6 / std::chrono::duration<double>(elapsed).count();
}

std::optional<std::pair<double, double>> RoundTrips(End& a, End& b, int count, std::string* why) {
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        unsigned char buffer[65536];
        while (!stop.load()) {
            // The 50 ms limit lets the echo thread notice `stop` when nothing arrives.
            if (!WaitFd(b.fd, POLLIN, 50))
                continue;
            long n = b.Read(buffer, sizeof(buffer));
            if (n > 0)
                WriteAll(b, buffer, static_cast<size_t>(n), 5s);
        }
    });
    const unsigned char message[] = "ping-0123456789abcdefghijklmno\n";
    // Leaves out the literal's closing null, so 31 bytes go out.
    const size_t size = sizeof(message) - 1;
    std::vector<double> samples;
    bool failed = false;
    // The first 100 trips warm up the path and are not sampled. One message is under way at a
    // time, so this measures latency, not load.
    for (int i = 0; i < count + 100 && !failed; ++i) {
        const auto begin = Clock::now();
        failed = !WriteAll(a, message, size, 5s);
        size_t got = 0;
        unsigned char buffer[256];
        // A reply may come back in pieces, so the trip ends when the byte count is complete; the
        // contents are not compared.
        while (!failed && got < size) {
            long n = WaitFd(a.fd, POLLIN, 5000) ? a.Read(buffer, sizeof(buffer)) : -1;
            if (n < 0)
                failed = true;
            got += static_cast<size_t>(std::max(0L, n));
        }
        if (i >= 100)
            samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    stop = true;
    echo.join();
    if (failed) {
        *why = "a round trip was lost";
        return std::nullopt;
    }
    std::sort(samples.begin(), samples.end());
    // With 1000 sorted samples these are the ones at index 500 and 990.
    return std::make_pair(samples[samples.size() / 2],
                          samples[std::min(samples.size() - 1, samples.size() * 99 / 100)]);
}

void MeasureRelay(Trial& trial, const Options& options, Report& report, size_t subject,
                  const std::string& aName, const std::string& bName) {
    const std::string toB = aName + " -> " + bName + " (MB/s)", toA = bName + " -> " + aName + " (MB/s)";
    const std::string rtt = "round trip " + aName + " -> " + bName + " -> " + aName;
    auto lose = [&](const std::string& what, const std::string& why) {
        report.Note(subject, what + ": " + why);
    };
    if (!Handshake(trial.a, trial.b) || !Handshake(trial.b, trial.a)) {
        lose("start", "data never crossed");
        for (const std::string& m : {rtt + " p50 (us)", rtt + " p99 (us)"})
            report.Add(m, 0, Sense::Time, subject, std::nullopt);
        for (const std::string& m : {toB, toA})
            report.Add(m, 1, Sense::Rate, subject, std::nullopt);
        return;
    }
    DrainEnds(trial);
    std::string why;
    auto trips = RoundTrips(trial.a, trial.b, options.roundTrips, &why);
    report.Add(rtt + " p50 (us)", 0, Sense::Time, subject,
               trips ? std::optional(trips->first) : std::nullopt);
    report.Add(rtt + " p99 (us)", 0, Sense::Time, subject,
               trips ? std::optional(trips->second) : std::nullopt);
    if (!trips)
        lose("round trip", why);
    DrainEnds(trial);
    const TransferSize bytes = options.Transfer();
    auto forward = Throughput(trial.a, trial.b, bytes, &why);
    report.Add(toB, 1, Sense::Rate, subject, forward);
    if (!forward)
        lose(aName + " -> " + bName, why);
    DrainEnds(trial);
    auto backward = Throughput(trial.b, trial.a, bytes, &why);
    report.Add(toA, 1, Sense::Rate, subject, backward);
    if (!backward)
        lose(bName + " -> " + aName, why);
    DrainEnds(trial);
    if (!trial.subject) {
        report.Add("CPU while idle (s per 10 s)", 3, Sense::Amount, subject, std::nullopt);
        report.Add("peak resident memory (MiB)", 1, Sense::Amount, subject, std::nullopt);
        return;
    }
    const double before = TreeCpuSeconds(trial.subject->Pid());
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    const double idle = TreeCpuSeconds(trial.subject->Pid()) - before;
    report.Add("CPU while idle (s per 10 s)", 3, Sense::Amount, subject,
               idle * 10 / std::max(1, options.idleSeconds));
    report.Add("peak resident memory (MiB)", 1, Sense::Amount, subject,
               TreePeakResidentMiB(trial.subject->Pid()));
}

std::vector<Contender>
OursAndBase(const Options& options, const std::string& name,
            const std::function<Contender(const std::string& name, const std::string& host)>& ours) {
    // Ours must be first: RunRelayBench takes index 0 as the numerator of its ratios.
    std::vector<Contender> contenders{ours(name, options.host)};
    if (!options.baseHost.empty())
        contenders.push_back(ours(name + " base", options.baseHost));
    return contenders;
}

int RunRelayBench(const Options& options, const std::vector<Contender>& contenders, const std::string& aName,
                  const std::string& bName, std::vector<std::pair<size_t, size_t>> ratios) {
    std::vector<Contender> all = contenders;
    std::vector<std::string> names;
    for (const Contender& c : contenders)
        names.push_back(c.name);
    if (ratios.empty())
        for (size_t i = 1; i < contenders.size(); ++i)
            ratios.emplace_back(0, i);
    for (Contender floor : {PtyFloor(), TcpFloor()}) {
        names.push_back(floor.name);
        all.push_back(std::move(floor));
    }
    Report report(names);
    for (int run = 0; run < options.runs; ++run)
        for (size_t i = 0; i < all.size(); ++i) {
            std::fprintf(stderr, "run %d/%d: %s\n", run + 1, options.runs, all[i].name.c_str());
            Trial trial;
            if (auto failed = all[i].make(trial, run)) {
                report.Note(i, "did not start: " + *failed);
                continue;
            }
            MeasureRelay(trial, options, report, i, aName, bName);
            if (trial.subject)
                trial.subject->Stop();
        }
    report.Print(stdout, ratios);
    return 0;
}

Contender PtyFloor() {
    return {"pty floor", [](Trial& trial, int) -> std::optional<std::string> {
                trial.pty = std::make_unique<Pty>();
                if (!trial.pty->Open())
                    return "no pseudo-terminal";
                ::fcntl(trial.pty->slave, F_SETFL, ::fcntl(trial.pty->slave, F_GETFL) | O_NONBLOCK);
                End::Borrow(trial.a, trial.pty->slave);
                End::Borrow(trial.b, trial.pty->master);
                return std::nullopt;
            }};
}

Contender TcpFloor() {
    return {"TCP floor", [](Trial& trial, int) -> std::optional<std::string> {
                const uint16_t port = FreePort();
                int listener = Listen(port);
                trial.a.fd = Connect(port);
                trial.b.fd = AcceptWithin(listener, 5s);
                CloseFd(listener);
                if (trial.a.fd < 0 || trial.b.fd < 0)
                    return "no loopback connection";
                return std::nullopt;
            }};
}

std::vector<std::string> SocatCommand(const Options& options, bool tuned, std::vector<std::string> addresses,
                                      std::vector<std::string> socatOptions) {
    std::vector<std::string> argv{options.socat};
    argv.insert(argv.end(), socatOptions.begin(), socatOptions.end());
    // A transfer over UDP is one datagram, and IPv4 carries at most 65507 bytes in one.
    const bool udp = std::any_of(addresses.begin(), addresses.end(),
                                 [](const std::string& address) { return address.rfind("UDP", 0) == 0; });
    if (tuned)
        argv.insert(argv.end(), {"-b", udp ? "65507" : "65536"});
    for (std::string& address : addresses) {
        if (tuned && address.rfind("TCP", 0) == 0)
            address += ",nodelay";
        argv.push_back(address);
    }
    return argv;
}

std::string WriteFile(const Options& options, const std::string& name, const std::string& text) {
    const std::string path = options.workDir + "/" + name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before a subject is told its path. An existing file is replaced.
    std::ofstream(path) << text;
    return path;
}

std::string Hex(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Read as unsigned, because a negative char would index outside the digits. "A;" becomes
    // "413B00", with the zero byte added at the end.
    for (unsigned char c : text) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex + "00";
}

} // namespace bench
