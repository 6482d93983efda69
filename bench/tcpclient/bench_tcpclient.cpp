// Our TcpClient (port <-> a TCP server) beside socat joining the same pseudo-terminal to the same
// server: the bench plays the device at the far side of the pseudo-terminal and the TCP server.
#include "bench_relay.h"

#include <csignal>
#include <unistd.h>

using namespace bench;

namespace {

const char kSerial[] = "v001,115200,8,0,0,0,0,10,0,0,0,0";

// The subject connects to a server the bench listens on; the trial's b end is that connection.
std::optional<std::string> Connected(Trial& trial, Pty& pty, int listener) {
    // The master serves later runs too, so the trial only borrows it; the accepted socket is the
    // trial's own and closes with it.
    End::Borrow(trial.a, pty.master);
    // One connection is all a run takes, so the listener is closed whether or not it came.
    trial.b.fd = AcceptWithin(listener, 10s);
    ::close(listener);
    if (trial.b.fd < 0)
        return "it never connected";
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    // A write to a connection the subject has closed then fails with an error instead of ending
    // the bench.
    std::signal(SIGPIPE, SIG_IGN);
    Pty pty;
    if (!pty.Open())
        return 1;
    auto ours = [&](const std::string& name, const std::string& host) {
        // The name and host are copied because the maker outlives this call; the options and the
        // pseudo-terminal belong to main and last until the runs are over.
        return Contender{name, [&, name, host](Trial& trial, int) -> std::optional<std::string> {
                             const uint16_t port = FreePort();
                             // Listening before the subject starts means its first attempt finds
                             // the port open.
                             const int listener = Listen(port);
                             // The 7 in the device line refers to the COM7 of the port line. The
                             // file is written again for each run, since the TCP port is picked
                             // anew.
                             const std::string config =
                                 WriteFile(options, "tcpclient.conf",
                                           "port COM7 = " + pty.path + "\ndevice TcpClient = 127.0.0.1;" +
                                               std::to_string(port) + ";7;" + kSerial + ";0;0;;0;0;0\n");
                             trial.subject = std::make_unique<Subject>(
                                 name, std::vector<std::string>{host, "run", config},
                                 options.workDir + "/" + name + ".log");
                             if (!trial.subject->Start())
                                 return "see its log";
                             return Connected(trial, pty, listener);
                         }};
    };
    // Ours has to stay first: no ratios are passed below, so the first contender is the one
    // compared with the others.
    std::vector<Contender> contenders = OursAndBase(options, "TcpClient", ours);
    for (bool tuned : {false, true})
        contenders.push_back(
            {SocatName(tuned), [&, tuned](Trial& trial, int) -> std::optional<std::string> {
                 const uint16_t port = FreePort();
                 const int listener = Listen(port);
                 trial.subject = std::make_unique<Subject>(
                     SocatName(tuned),
                     SocatCommand(options, tuned,
                                  {"TCP:127.0.0.1:" + std::to_string(port), "FILE:" + pty.path + ",rawer"}),
                     options.workDir + "/" + SocatName(tuned) + "-tcpclient.log");
                 if (!trial.subject->Start())
                     return "see its log";
                 return Connected(trial, pty, listener);
             }});
    return RunRelayBench(options, contenders, "port", "TCP");
}
