// Our Serial Redirector joining two pseudo-terminals beside socat joining the same two: the bench plays
// the devices at both far sides.
#include "bench_relay.h"

#include <csignal>
#include <functional>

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
    Pty first, second;
    if (!first.Open() || !second.Open())
        return 1;
    // Without a fifth field the device mirrors modem lines, its default; 0 turns that off.
    auto ours = [&](bool mirroring, const std::string& name, const std::string& host) {
        return Contender{name, [&, mirroring, name, host](Trial& trial, int) {
                             const std::string config =
                                 WriteFile(options, "redirector.conf",
                                           "port COM7 = " + first.path + "\nport COM8 = " + second.path +
                                               "\ndevice Serial Redirector = 7;" + kSerial + ";8;" + kSerial +
                                               (mirroring ? "" : ";0") + "\n");
                             trial.subject = std::make_unique<Subject>(
                                 name, std::vector<std::string>{host, "run", config},
                                 options.workDir + "/" + name + ".log");
                             return Started(trial, first, second);
                         }};
    };
    using namespace std::placeholders;
    // Mirroring off is like for like with socat, which copies no modem lines.
    std::vector<Contender> contenders = OursAndBase(options, "Redirector", std::bind(ours, false, _1, _2));
    const size_t mirroring = contenders.size();
    for (Contender& c : OursAndBase(options, "Redirector mirroring", std::bind(ours, true, _1, _2)))
        contenders.push_back(std::move(c));
    const size_t socat = contenders.size();
    for (bool tuned : {false, true})
        contenders.push_back(
            {SocatName(tuned), [&, tuned](Trial& trial, int) {
                 trial.subject = std::make_unique<Subject>(
                     SocatName(tuned),
                     SocatCommand(options, tuned,
                                  {"FILE:" + first.path + ",rawer", "FILE:" + second.path + ",rawer"}),
                     options.workDir + "/" + SocatName(tuned) + "-redirector.log");
                 return Started(trial, first, second);
             }});
    std::vector<std::pair<size_t, size_t>> ratios{{0, socat}, {0, socat + 1}};
    if (!options.baseHost.empty())
        ratios.insert(ratios.begin(), {{0, 1}, {mirroring, mirroring + 1}});
    return RunRelayBench(options, contenders, "port 1", "port 2", ratios);
}
