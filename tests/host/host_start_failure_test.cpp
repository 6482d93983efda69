// A device that does not start ends the run: those started before it are stopped again, and the host
// exits 1, naming the device and the reason the platform gave.
#include "HostFiles.h"
#include "support/PosixPorts.h"
#include "support/Subprocess.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace {

using hosttest::Host;
using hosttest::WriteConfig;

const std::string kRecord = "v001,115200,8,0,0,1,1,10,0,0,0,0";

std::string TcpServerOn(int com, int port) {
    return "device TcpServer = " + std::to_string(port) + ";" + std::to_string(com) + ";" + kRecord +
           ";1;127.0.0.1;0;0;0\n";
}

// A folder holding Scripts/NAME.lua, for a host run from it.
class ScriptFolder {
public:
    static constexpr const char* kName = "Watcher";
    explicit ScriptFolder(const std::string& script) {
        char folder[] = "/tmp/fw-host-scripts-XXXXXX";
        if (!::mkdtemp(folder))
            return;
        m_folder = folder;
        ::mkdir((m_folder + "/Scripts").c_str(), 0700);
        std::ofstream(m_folder + "/Scripts/" + kName + ".lua") << script;
    }
    ~ScriptFolder() {
        if (m_folder.empty())
            return;
        std::remove((m_folder + "/Scripts/" + kName + ".lua").c_str());
        ::rmdir((m_folder + "/Scripts").c_str());
        ::rmdir(m_folder.c_str());
    }
    bool Made() const { return !m_folder.empty() && ::access((m_folder + "/Scripts").c_str(), W_OK) == 0; }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};

// How the host is started so that a port below 1024 is refused to it, also when the tests run as root:
// without the capability to bind one. Empty when that cannot be arranged.
std::vector<std::string> WithoutPrivilegedPorts() {
    if (::geteuid() != 0)
        return {};
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        return {""};
    return {"/usr/bin/setpriv", "--bounding-set=-net_bind_service"};
}

TEST(HostStartFailure, RunExitsWithTheReason) {
    const fwtest::HeldLoopbackPort busy(true);
    ASSERT_NE(busy.Port(), 0);
    // Nobody listens on it, and nobody else can take it meanwhile: a connection is refused.
    const fwtest::HeldLoopbackPort refusing(false);
    ASSERT_NE(refusing.Port(), 0);
    hosttest::Pty locked;
    ASSERT_FALSE(locked.Path().empty());
    // Another process holds the terminal, as a second program using the port does.
    const int holder = ::open(locked.Path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string bridge = "device Bridge = memory:fail-a;memory:fail-b\n";
    // A TcpClient starts while its server is away; its script traces the stop.
    ScriptFolder scripts("function this:TcpClientDisconnected(device) trace(\"watcher stopped\") end\n");
    ASSERT_TRUE(scripts.Made());
    const std::string kWatcher = "pair COM40 COM41\npair COM50 COM51\ndevice TcpClient = 127.0.0.1;" +
                                 std::to_string(refusing.Port()) + ";50;" + kRecord + ";1;0;" +
                                 ScriptFolder::kName + "\n";
    const std::string kWatcherStopped = "script: watcher stopped";

    struct Case {
        std::string config;
        std::string failed; // "device N (NAME" of the device that did not start
        std::string reason;
        std::vector<std::string> prefix = {}; // what the host is started under
        std::string stopped = "";             // printed after the failure by a device started before it
    };
    std::vector<Case> cases = {
        {"pair COM40 COM41\n" + TcpServerOn(40, busy.Port()),
         "device 0 (TcpServer: TCP COM40 : ", "address already in use"},
        // A clean-up after the failing call does not hide its reason.
        {"pair COM40 COM41\n" + bridge + TcpServerOn(41, busy.Port()), "device 1 (",
         "address already in use"},
        // The device started before the failing one is stopped again: its script hears of the stop.
        {kWatcher + TcpServerOn(41, busy.Port()),
         "device 1 (",
         "address already in use",
         {},
         kWatcherStopped},
        {kWatcher + "device Spy = memory:s;7\n",
         "device 1 (Spy: ",
         "there is no device 7",
         {},
         kWatcherStopped},
        {"port COM42 = " + locked.Path() + "\n" + TcpServerOn(42, refusing.Port()), "device 0 (",
         "COM42 (" + locked.Path() + "): the port is in use by another process"},
        {TcpServerOn(5, refusing.Port()), "device 0 (", "COM5 is not mapped by a port or pair line"},
        {"device Bridge = tcpx:127.0.0.1:1;memory:b\n", "device 0 (Bridge: ", "unknown stream kind \"tcpx\""},
        {"device Bridge = tcp:127.0.0.1:" + std::to_string(refusing.Port()) + ";memory:b\n", "device 0 (",
         "connection refused"},
        {"device Spy = memory:s;0\n",
         "device 0 (Spy: ", "device 0 (Spy: [Device 0] => Memory s) cannot be spied on"},
        {bridge + "device Spy = memory:s;7\n", "device 1 (Spy: ", "there is no device 7"},
    };
    const std::vector<std::string> unprivileged = WithoutPrivilegedPorts();
    if (unprivileged.size() == 1)
        std::cout << "skipped the row of a port below 1024: running as root without setpriv\n";
    else
        cases.push_back(
            {"pair COM40 COM41\n" + TcpServerOn(40, 555), "device 0 (", "permission denied", unprivileged});

    for (const Case& c : cases) {
        const std::string path = WriteConfig(c.config);
        // Run where the scripts are.
        std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", scripts.Folder()};
        argv.insert(argv.end(), c.prefix.begin(), c.prefix.end());
        argv.insert(argv.end(), {Host(), "run", path});
        std::string output;
        EXPECT_EQ(fwtest::RunToEnd(argv, &output, 10000), 1) << c.config << output;
        const size_t line = output.find("host " + c.failed);
        ASSERT_NE(line, std::string::npos) << output;
        const std::string rest = output.substr(line, output.find('\n', line) - line);
        EXPECT_NE(rest.find(") did not start: " + c.reason), std::string::npos) << rest;
        EXPECT_EQ(output.find("host running"), std::string::npos) << output;
        if (!c.stopped.empty()) {
            EXPECT_NE(output.find(c.stopped, line), std::string::npos) << output;
        }
        std::remove(path.c_str());
    }
    ::close(holder);
}

} // namespace
