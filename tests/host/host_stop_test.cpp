// The host's stop: every stop signal stops the devices in reverse order, at any moment, start-up
// included, and a device that does not return is named and left instead of holding the host.
#include "HostFiles.h"
#include "support/PosixPorts.h"
#include "support/Subprocess.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

using hosttest::Host;

const std::string kRecord = "v001,115200,8,0,0,1,1,10,0,0,0,0";
// Backtracks for hours inside one library call, where no count hook fires.
const std::string kEndlessFind = "string.find(('a'):rep(28), ('a*'):rep(28) .. 'b')";
// Shorter than the real bound, so that leaving a device is seen quickly; long enough for a device
// that does return to stop on a slow machine.
const int kTestCallBoundMs = 4000;

// A working folder for the host, with its configuration and its Scripts folder.
class HostFolder {
public:
    HostFolder() {
        char pattern[] = "/tmp/fw-host-stop-XXXXXX";
        m_root = mkdtemp(pattern);
        std::filesystem::create_directories(m_root / "Scripts");
    }
    ~HostFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    void Script(const std::string& name, const std::string& text) const {
        std::ofstream(m_root / "Scripts" / (name + ".lua")) << text;
    }
    // The host running `config` in this folder, with the test's call bound.
    std::vector<std::string> Run(const std::string& config) const {
        std::ofstream(m_root / "host.conf") << config;
        return {"/usr/bin/env",
                "-C",
                m_root.string(),
                "FERROWIND_TEST_CALL_BOUND_MS=" + std::to_string(kTestCallBoundMs),
                Host(),
                "run",
                (m_root / "host.conf").string()};
    }

private:
    std::filesystem::path m_root;
};

// A TcpClient on COM`com` whose data port refuses at once, running the script `script`.
std::string TcpClientOn(int com, int port, const std::string& script) {
    return "pair COM" + std::to_string(com) + " COM" + std::to_string(com + 1) +
           "\ndevice TcpClient = 127.0.0.1;" + std::to_string(port) + ";" + std::to_string(com) + ";" +
           kRecord + ";1;0;" + script + ";0;0;0\n";
}

// The log line of a device on COM`com` that started.
std::string Started(int com, int port) {
    return "COM" + std::to_string(com) + " => 127.0.0.1:" + std::to_string(port) + ",0] Initialization...OK";
}

// What a script that tells of its device's stop prints.
std::string StopTrace(const std::string& script) {
    return "script: stopped -- at @Scripts\\" + script + ".lua(1)";
}

const char kTellsStop[] = "function this.TcpClientDisconnected() trace('stopped') end\n";

TEST(HostStop, EveryStopSignalStopsTheDevices) {
    HostFolder folder;
    folder.Script("Tell", kTellsStop);
    const int port = fwtest::FreeLoopbackPort();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fwtest::Subprocess host(folder.Run(TcpClientOn(40, port, "Tell")));
        ASSERT_TRUE(host.WaitForOutput("host running")) << host.Output();
        host.Signal(signal);
        EXPECT_EQ(host.Wait(), 0) << host.Output();
        EXPECT_NE(host.Output().find("host stopping\n"), std::string::npos) << host.Output();
        EXPECT_NE(host.Output().find(StopTrace("Tell")), std::string::npos) << host.Output();
    }
}

// Whether the process's main thread holds `signal` blocked.
bool BlocksSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Under nohup the host outlives its terminal, and still stops on SIGTERM.
TEST(HostStop, AnIgnoredSighupStaysIgnored) {
    HostFolder folder;
    folder.Script("Tell", kTellsStop);
    std::vector<std::string> argv = folder.Run(TcpClientOn(40, fwtest::FreeLoopbackPort(), "Tell"));
    argv.insert(argv.begin() + 4, "/usr/bin/nohup");
    fwtest::Subprocess host(argv);
    ASSERT_TRUE(host.WaitForOutput("host running")) << host.Output();
    // The host leaves SIGHUP to its ignored disposition instead of blocking it to take it itself.
    EXPECT_FALSE(BlocksSignal(host.Pid(), SIGHUP));
    EXPECT_TRUE(BlocksSignal(host.Pid(), SIGTERM));
    host.Signal(SIGHUP);
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0) << host.Output();
    EXPECT_NE(host.Output().find(StopTrace("Tell")), std::string::npos) << host.Output();
}

// Three devices, the middle one stuck in one library call in its Start or in its Stop: it is named
// and left, the others are stopped in reverse order, and the host exits 1.
TEST(HostStop, ADeviceThatDoesNotReturnIsLeft) {
    struct Case {
        const char* operation;
        std::string script;
        bool inStart; // the signal goes inside the second device's Start, else once all started
    };
    const Case cases[] = {
        {"Start", kEndlessFind + "\n", true},
        {"Stop", "function this.TcpClientDisconnecting() " + kEndlessFind + " end\n", false},
    };
    const int port = fwtest::FreeLoopbackPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        HostFolder folder;
        folder.Script("First", kTellsStop);
        folder.Script("Stuck", c.script);
        folder.Script("Last", kTellsStop);
        fwtest::Subprocess host(folder.Run(TcpClientOn(40, port, "First") + TcpClientOn(42, port, "Stuck") +
                                           TcpClientOn(44, port, "Last")));
        // The second device's Start logs its refused connection before it runs the script.
        const std::string inSecondStart =
            "COM42 => 127.0.0.1:" + std::to_string(port) + ",0] TCP data connection cannot be established";
        ASSERT_TRUE(host.WaitForOutput(c.inStart ? inSecondStart : "host running")) << host.Output();
        host.Signal(SIGTERM);
        // Before, the host waited for the device for ever.
        EXPECT_EQ(host.Wait(kTestCallBoundMs + 20000), 1) << host.Output();
        const std::string& output = host.Output();
        const size_t left =
            output.find("error device 1 (TcpClient: TCP COM42 => 127.0.0.1:" + std::to_string(port) +
                        ",0) did not return from " + c.operation + " within ");
        ASSERT_NE(left, std::string::npos) << output;
        EXPECT_EQ(output.find("did not return", output.find('\n', left)), std::string::npos) << output;
        const size_t first = output.find(StopTrace("First"));
        EXPECT_NE(first, std::string::npos) << output;
        EXPECT_LT(left, first) << output;
        const size_t last = output.find(StopTrace("Last"));
        if (c.inStart) {
            // The stop came while the second device started: the third never started.
            EXPECT_EQ(output.find(Started(44, port)), std::string::npos) << output;
            EXPECT_EQ(last, std::string::npos) << output;
        } else {
            EXPECT_LT(last, left) << output;
        }
    }
}

// A listening socket whose queue of connections is full, so that a connect to it takes its whole
// time-out.
class FullBacklog {
public:
    FullBacklog() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(a);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a));
            m_clients.push_back(client);
        }
    }
    ~FullBacklog() {
        for (int client : m_clients)
            ::close(client);
        ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
    std::vector<int> m_clients;
};

// Ten devices that each take seconds to start: a stop signal in the first one's start ends the host
// once that one has finished, with no further device started.
TEST(HostStop, AStopSignalDuringStartUpIsActedOnAtOnce) {
    FullBacklog server;
    ASSERT_NE(server.Port(), 0);
    HostFolder folder;
    std::string config;
    for (int i = 0; i < 10; ++i)
        config += TcpClientOn(40 + 2 * i, server.Port(), "");
    fwtest::Subprocess host(folder.Run(config));
    ASSERT_TRUE(host.WaitForOutput("device 9: ")) << host.Output();
    host.Signal(SIGTERM);
    // Before, the host went through the whole start-up first: over 30 s.
    EXPECT_EQ(host.Wait(20000), 0) << host.Output();
    const std::string& output = host.Output();
    EXPECT_NE(output.find("host stopping\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("host running"), std::string::npos) << output;
    EXPECT_EQ(output.find(Started(58, server.Port())), std::string::npos) << output;
}

} // namespace
