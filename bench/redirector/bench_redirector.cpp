// Our Serial Redirector joining two pseudo-terminals beside socat joining the same two: the bench plays
// the devices at both far sides.
#include "bench_relay.h"

#include <csignal>

using namespace bench;

namespace {

const char kSerial[] = "v001,115200,8,0,0,0,0,10,0,0,0,0";

std::optional<std::string> Started(Trial& trial, Pty& first, Pty& second) {
    // There is no port to probe here, so ready means still running after the settling time.
    if (!trial.subject->Start())
        return "see its log";
    // The ends borrow the masters because both pseudo-terminals serve all runs; an owning End
    // would close its master when the first Trial is destroyed.
    End::Borrow(trial.a, first.master);
    End::Borrow(trial.b, second.master);
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    // Opened once and captured by reference in the makers below, so both must live until
    // RunRelayBench returns.
    Pty first, second;
    if (!first.Open() || !second.Open())
        return 1;
    auto ours = [&](const std::string& name, const std::string& host) {
        return Contender{
            name, [&, name, host](Trial& trial, int) {
                // The port lines tie COM7 and COM8 to the slave paths, and the device line then
                // refers to them by the bare numbers 7 and 8.
                const std::string config =
                    WriteFile(options, "redirector.conf",
                              "port COM7 = " + first.path + "\nport COM8 = " + second.path +
                                  "\ndevice Serial Redirector = 7;" + kSerial + ";8;" + kSerial + ";0\n");
                trial.subject = std::make_unique<Subject>(name, std::vector<std::string>{host, "run", config},
                                                          options.workDir + "/" + name + ".log");
                return Started(trial, first, second);
            }};
    };
    std::vector<Contender> contenders = OursAndBase(options, "Redirector", ours);
    contenders.push_back({"socat", [&](Trial& trial, int) {
                              // `rawer` keeps the terminals raw and without echo; echo or newline
                              // translation would alter the bytes the bench compares.
                              trial.subject = std::make_unique<Subject>(
                                  "socat",
                                  std::vector<std::string>{options.socat, "FILE:" + first.path + ",rawer",
                                                           "FILE:" + second.path + ",rawer"},
                                  options.workDir + "/socat-redirector.log");
                              return Started(trial, first, second);
                          }});
    return RunRelayBench(options, contenders, "port 1", "port 2");
}
