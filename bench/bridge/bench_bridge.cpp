// Our Bridge (tcp-listen <-> tcp, a pass-through transformer on each side) beside a socat TCP relay:
// the bench is the client of the listening side and the server the other side connects to.
#include "bench_relay.h"

#include <csignal>
#include <unistd.h>

using namespace bench;

namespace {

// A binary transformer, enabled, with nothing to do: every byte passes through it.
std::string PassThroughChain() {
    // Hex turns the record into plain digits, so its own ';' and '@' cannot be read as the
    // separators of the device line that carries it.
    return Hex("transformer_factory_001@1@2@bin_v001;1;0;0x0A;;");
}

// The bench connects to `listen`, then takes the subject's connection to `server`.
std::optional<std::string> Connected(Trial& trial, uint16_t listen, int server) {
    // Start was given no port to probe, so the listener may still be coming up; the retries cover
    // that. This function owns `server` from here and closes it on each path.
    trial.a.fd = ConnectWithin(listen, 10s);
    if (trial.a.fd < 0) {
        ::close(server);
        return "nothing listens";
    }
    // Accepting after the connect suits a subject that dials onwards at once and one that waits
    // for its client: an early connection sits in the listener's backlog until taken.
    trial.b.fd = AcceptWithin(server, 10s);
    ::close(server);
    if (trial.b.fd < 0)
        return "it never connected onwards";
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    auto ours = [&](const std::string& name, const std::string& host) {
        return Contender{
            name, [&, name, host](Trial& trial, int) -> std::optional<std::string> {
                const uint16_t listen = FreePort(), onward = FreePort();
                const int server = Listen(onward);
                const std::string chain = PassThroughChain();
                const std::string config = WriteFile(
                    options, "bridge.conf",
                    "device Bridge = bridge_001,tcp-listen:127.0.0.1:" + std::to_string(listen) + ",0," +
                        chain + ";bridge_001,tcp:127.0.0.1:" + std::to_string(onward) + ",0," + chain + "\n");
                trial.subject = std::make_unique<Subject>(name, std::vector<std::string>{host, "run", config},
                                                          options.workDir + "/" + name + ".log");
                if (!trial.subject->Start()) {
                    ::close(server);
                    return "see its log";
                }
                return Connected(trial, listen, server);
            }};
    };
    std::vector<Contender> contenders = OursAndBase(options, "Bridge", ours);
    for (bool tuned : {false, true})
        contenders.push_back(
            {SocatName(tuned), [&, tuned](Trial& trial, int) -> std::optional<std::string> {
                 const uint16_t listen = FreePort(), onward = FreePort();
                 const int server = Listen(onward);
                 trial.subject = std::make_unique<Subject>(
                     SocatName(tuned),
                     SocatCommand(options, tuned,
                                  {"TCP-LISTEN:" + std::to_string(listen) + ",bind=127.0.0.1,reuseaddr",
                                   "TCP:127.0.0.1:" + std::to_string(onward)}),
                     options.workDir + "/" + SocatName(tuned) + "-bridge.log");
                 if (!trial.subject->Start()) {
                     ::close(server);
                     return "see its log";
                 }
                 return Connected(trial, listen, server);
             }});
    return RunRelayBench(options, contenders, "client", "server");
}
