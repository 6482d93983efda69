// Our UDP Manager (port -> datagrams to one remote, datagrams -> port) beside socat joining the same
// pseudo-terminal to the same UDP peer: the bench plays the device and the UDP peer.
#include "bench_relay.h"

#include <csignal>

using namespace bench;

namespace {

const char kSerial[] = "v001,115200,8,0,0,0,0,10,0,0,0,0";

// The bench's UDP peer listens on `remote` and sends to the subject's `local`.
std::optional<std::string> Started(Trial& trial, Pty& pty, uint16_t local, uint16_t remote) {
    // The peer's socket is bound before the subject starts, so the subject's first datagram has
    // somewhere to go.
    const int fd = BindUdp(remote);
    if (fd < 0)
        return "the bench's UDP port is taken";
    // Both ends are set up before the start because UDP has no connection to wait for. A start
    // that succeeds therefore says nothing yet about data getting through.
    End::Datagram(trial.b, fd, local);
    End::Borrow(trial.a, pty.master);
    if (!trial.subject->Start())
        return "see its log";
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    Pty pty;
    if (!pty.Open())
        return 1;
    auto ours = [&](const std::string& name, const std::string& host) {
        return Contender{
            name, [&, name, host](Trial& trial, int) {
                const uint16_t local = FreePort(SOCK_DGRAM), remote = FreePort(SOCK_DGRAM);
                const std::string config =
                    WriteFile(options, "udpmanager.conf",
                              "port COM7 = " + pty.path + "\ndevice UDP Manager = " + std::to_string(local) +
                                  ";7;" + kSerial + ";127.0.0.1 : " + std::to_string(remote) + "\n");
                trial.subject = std::make_unique<Subject>(name, std::vector<std::string>{host, "run", config},
                                                          options.workDir + "/" + name + ".log");
                return Started(trial, pty, local, remote);
            }};
    };
    std::vector<Contender> contenders = OursAndBase(options, "UdpManager", ours);
    // Tuned is the larger transfer only: TCP_NODELAY has no UDP counterpart.
    for (bool tuned : {false, true})
        contenders.push_back({SocatName(tuned), [&, tuned](Trial& trial, int) {
                                  const uint16_t local = FreePort(SOCK_DGRAM), remote = FreePort(SOCK_DGRAM);
                                  trial.subject = std::make_unique<Subject>(
                                      SocatName(tuned),
                                      SocatCommand(options, tuned,
                                                   {"FILE:" + pty.path + ",rawer",
                                                    "UDP:127.0.0.1:" + std::to_string(remote) +
                                                        ",bind=127.0.0.1:" + std::to_string(local)}),
                                      options.workDir + "/" + SocatName(tuned) + "-udpmanager.log");
                                  return Started(trial, pty, local, remote);
                              }});
    return RunRelayBench(options, contenders, "port", "UDP");
}
