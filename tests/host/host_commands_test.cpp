/*
 * Runs the built host binary as a child process and judges it from outside, by its exit code and
 * its printed text. In the usual path WriteConfig puts a configuration text into a temporary file,
 * the host's check or run command gets its path, and the test removes the file afterwards.
 * RunToEnd serves commands that finish by themselves. A Subprocess serves a host that stays up:
 * the test waits for its "host running" line, sends a signal and expects exit code 0. The demo's
 * ports are fixed, so it runs in a network namespace of its own where one can be made.
 */
#include "HostFiles.h"
#include "support/PosixPorts.h"
#include "support/Subprocess.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

using fwtest::BinDir;
using fwtest::RunToEnd;

using hosttest::Host;
using hosttest::Pty;
using hosttest::WriteConfig;

TEST(HostCommands, ListShowsTheSevenTypesInIndexOrder) {
    std::string output;
    ASSERT_EQ(RunToEnd({Host(), "list"}, &output), 0) << output;
    const char* types[] = {"0 TcpServer\n",   "1 TcpClient\n",          "2 Serial Redirector\n",
                           "3 UDP Manager\n", "4 Simple UDP Manager\n", "5 Bridge\n",
                           "6 Spy\n"};
    // Each search starts at the previous match, so a type printed out of index order is not found
    // even though it is in the output. The newline ending each entry also rules out extra text
    // after the name.
    size_t at = 0;
    for (const char* type : types) {
        size_t found = output.find(type, at);
        ASSERT_NE(found, std::string::npos) << type << output;
        at = found;
    }
    EXPECT_NE(output.find("    Bridge connects two data streams\n"), std::string::npos);
}

// check and run refuse the same files, naming the first bad line; run then starts nothing.
TEST(HostCommands, CheckNamesTheFirstBadLine) {
    using namespace std::string_literals;
    // The texts holding a NUL need the s suffix, which takes the literal's full length. Converted
    // from a plain literal, the string would end at the NUL and the case would test a different,
    // shorter line.
    const std::pair<std::string, std::string> cases[] = {
        {"device Bridge = a;b\ndevice Teleporter = 1;2\n", "line 2: unknown device type \"Teleporter\""},
        {"# fine\ndevice TcpServer = 5555\n", "line 2: TcpServer refused the settings \"5555\""},
        {"port COM5 = \n", "line 1:"},
        {"device Bridge = a;b\ndevice Bridge = a;b;c\n", "line 2: Bridge refused"},
        {"pair COM70 COM71\npair COM71 COM72\n", "line 2: COM71 is already named on line 1"},
        // Cut at the NUL, this line would be a TcpServer without its control port.
        {"pair COM70 COM71\ndevice TcpServer = 31001;70;v001,115200,8,0,0,1,1,10,0,0,0,0;1;127.0.0.1\0junk;0;0;31002\n"s,
         "line 2: a NUL byte: device TcpServer = "
         "31001;70;v001,115200,8,0,0,1,1,10,0,0,0,0;1;127.0.0.1\\x00junk;0;0;"
         "31002\n"},
        {"device Bridge = memory:a;memory:b # a \0 in a comment\n"s, "line 1: a NUL byte: "},
        {"", "ferrowind-host: no device lines\n"},
        {"# ports only\npair COM70 COM71\n", "ferrowind-host: no device lines\n"},
    };
    for (const auto& [text, message] : cases) {
        const std::string path = WriteConfig(text);
        std::string output;
        EXPECT_NE(RunToEnd({Host(), "check", path}, &output), 0) << text;
        EXPECT_NE(output.find(message), std::string::npos) << output;
        // An accepted file would keep the host up until a signal, so run ends by itself here only
        // because it refuses the file.
        EXPECT_EQ(RunToEnd({Host(), "run", path}, &output, 10000), 1) << text;
        EXPECT_NE(output.find(message), std::string::npos) << output;
        // The error message alone would not show that run stopped there; the absence of this line
        // does.
        EXPECT_EQ(output.find("host running"), std::string::npos) << output;
        std::remove(path.c_str());
    }
    std::string output;
    // Two failures that come before any configuration line is read: a file that does not exist and
    // a command the host does not know. Only the exit code is checked.
    EXPECT_NE(RunToEnd({Host(), "check", "/nonexistent/config"}, &output), 0);
    EXPECT_NE(RunToEnd({Host(), "frobnicate"}, &output), 0);
}

// Every byte of the output is printable, apart from line ends.
bool AllPrintable(const std::string& text) {
    // The accepted bytes are 0x20 to 0x7E and '\n'. A tab, a carriage return or a byte of a UTF-8
    // sequence makes the text fail.
    for (const char c : text)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F))
            return false;
    return true;
}

// A port line is used only when its path is a terminal; check and run refuse the file otherwise,
// naming the line, the path and why, with the file's unprintable bytes escaped.
TEST(HostCommands, PortLinesNeedATerminal) {
    // Must live until the end of the test: its destructor closes the master end, and the slave
    // path would then no longer name a usable terminal.
    Pty pty;
    // The path stays empty if the pseudo-terminal could not be set up, and the cases meant to be
    // accepted would then have a port line without a path.
    ASSERT_FALSE(pty.Path().empty());
    // WriteConfig stores whatever text it gets, so it also makes a file that is no configuration.
    // Its unique name makes the link's name below unique too.
    const std::string plainFile = WriteConfig("not a port\n");
    // As a second program makes one (socat's link=).
    const std::string link = plainFile + "-link";
    ASSERT_EQ(::symlink(pty.Path().c_str(), link.c_str()), 0);
    struct Case {
        std::string line;    // the config's second line
        std::string message; // empty: the file is accepted
    };
    // The literals starting with \x7F are split before "ELF" because E is a hex digit and would be
    // read as part of the escape. The length 13 keeps both NULs: 1 byte for \x7F, 3 for ELF, 4 for
    // the bytes 02 01 00 00, 1 for the space and 4 for ESC [2J.
    std::vector<Case> cases = {
        {"port COM5 = /nonexistent/ttyFW0", "line 2: port COM5: /nonexistent/ttyFW0: no such file"},
        {"port COM5 = " + plainFile,
         "line 2: port COM5: " + plainFile + ": a plain file, not a terminal device"},
        {"port COM5 = /tmp", "line 2: port COM5: /tmp: a directory, not a terminal device"},
        {"port COM5 = /dev/null", "line 2: port COM5: /dev/null: not a terminal device"},
        {"port COM5 = /tmp/\x01\xFE", "line 2: port COM5: /tmp/\\x01\\xFE: no such file"},
        {std::string("\x7F"
                     "ELF\x02\x01\x00\x00 \x1B[2J",
                     13),
         "line 2: a NUL byte: \\x7FELF\\x02\\x01\\x00\\x00 \\x1B[2J"},
        {"\x7F"
         "ELF\x02\x01 \x1B[2J",
         "line 2: unknown entry \"\\x7FELF\\x02\\x01\": \\x7FELF\\x02\\x01 \\x1B[2J"},
        {"port COM5 = " + pty.Path(), ""},
        {"port COM5 = " + link, ""},
    };
    // A terminal that sysfs files under the tty class (pseudo-terminal slaves have no entry there).
    if (::access("/sys/dev/char/5:2/subsystem", F_OK) == 0)
        cases.push_back({"port COM5 = /dev/ptmx", ""});
    for (const Case& c : cases) {
        const std::string path = WriteConfig("# a port\n" + c.line + "\ndevice Bridge = memory:a;memory:b\n");
        std::string output;
        const int code = RunToEnd({Host(), "check", path}, &output);
        if (c.message.empty()) {
            EXPECT_EQ(code, 0) << output;
            fwtest::Subprocess host({Host(), "run", path});
            // EXPECT rather than ASSERT, so that after a failure the host is still signalled and
            // waited for and the file is still removed.
            EXPECT_TRUE(host.WaitForOutput("host running")) << host.Output();
            host.Signal(SIGTERM);
            EXPECT_EQ(host.Wait(), 0) << host.Output();
        } else {
            EXPECT_EQ(code, 1) << c.message;
            // With the program's prefix and the newline, this matches the whole line, so nothing
            // may follow the message.
            EXPECT_NE(output.find("ferrowind-host: " + c.message + "\n"), std::string::npos) << output;
            // Covers the whole output, not just the expected line: a raw ESC [2J anywhere in it
            // would clear the screen of a terminal showing it.
            EXPECT_TRUE(AllPrintable(output)) << output;
            EXPECT_EQ(RunToEnd({Host(), "run", path}, &output, 10000), 1) << c.message;
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
            EXPECT_EQ(output.find("host running"), std::string::npos) << output;
        }
        std::remove(path.c_str());
    }
    std::remove(plainFile.c_str());
    std::remove(link.c_str());
}

// Opening a serial adapter raises and drops its DTR and RTS: check tells a terminal without opening it.
TEST(HostCommands, CheckDoesNotOpenThePorts) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    // IN_NONBLOCK makes read fail once no event is waiting, which ends the loop in opens; a
    // blocking read would hang there when nothing had opened the terminal.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, pty.Path().c_str(), IN_OPEN), 0);
    // Empties the event queue and returns how many opens it held, so each call counts only those
    // since the call before.
    auto opens = [watch] {
        char events[4096];
        int count = 0;
        ssize_t n;
        // One read may return several events of varying size: each is a header followed by len
        // bytes of name, so the step to the next one must add both.
        while ((n = ::read(watch, events, sizeof(events))) > 0)
            for (ssize_t at = 0; at < n; ++count)
                at += static_cast<ssize_t>(sizeof(inotify_event) +
                                           reinterpret_cast<inotify_event*>(events + at)->len);
        return count;
    };
    const std::string path =
        WriteConfig("port COM5 = " + pty.Path() + "\ndevice Bridge = memory:a;memory:b\n");
    std::string output;
    EXPECT_EQ(RunToEnd({Host(), "check", path}, &output), 0) << output;
    // RunToEnd has returned the exit code, so check is over and any open it made is already in the
    // queue.
    EXPECT_EQ(opens(), 0);
    // The watch does see an open.
    ::close(::open(pty.Path().c_str(), O_RDWR | O_NOCTTY));
    EXPECT_EQ(opens(), 1);
    ::close(watch);
    std::remove(path.c_str());
}

// However long a refused line, its echo stays a short printable line.
TEST(HostCommands, ARefusedHugeLineIsEchoedCutShort) {
    // The limit applies to the echoed form: 200 plain letters, or 50 control bytes written as four
    // characters each, 50 * 4 = 200.
    const std::string plain(200, 'x');
    std::string escaped;
    for (int i = 0; i < 50; ++i)
        escaped += "\\x01";
    // Both lines hold 1 MiB of filler. The first has no semicolon, so its settings count as one
    // field. The second is a single word, so it is echoed twice, as the entry and as the line, and
    // each echo is cut on its own.
    const std::pair<std::string, std::string> cases[] = {
        {"device TcpServer = " + std::string(1 << 20, 'x') + "\n",
         "ferrowind-host: line 1: TcpServer refused the settings \"" + plain +
             "...\": it needs at least 3 fields, DATAPORT;COM;RECORD, and has 1; see "
             "docs/settings.md#tcpserver\n"},
        {std::string(1 << 20, '\x01') + "\n",
         "ferrowind-host: line 1: unknown entry \"" + escaped + "...\": " + escaped + "...\n"},
    };
    for (const auto& [text, message] : cases) {
        const std::string path = WriteConfig(text);
        std::string output;
        EXPECT_EQ(RunToEnd({Host(), "check", path}, &output), 1);
        // Compares the whole output, so neither a second message nor an uncut copy of the line can
        // slip in.
        EXPECT_EQ(output, message);
        std::remove(path.c_str());
    }
}

TEST(HostCommands, CheckPrintsEachDeviceName) {
    const std::string path = WriteConfig("device Bridge = memory:a;memory:b\ndevice Spy = memory:c;0\n");
    std::string output;
    EXPECT_EQ(RunToEnd({Host(), "check", path}, &output), 0) << output;
    EXPECT_NE(output.find("device 0: "), std::string::npos) << output;
    EXPECT_NE(output.find("device 1: "), std::string::npos) << output;
    std::remove(path.c_str());
}

TEST(HostCommands, RunStopsOnSigterm) {
    const std::string path = WriteConfig("pair COM60 COM61\ndevice Bridge = memory:a;memory:b\n");
    fwtest::Subprocess host({Host(), "run", path});
    // The signal must wait for this line: a process that has not yet arranged to handle SIGTERM is
    // killed by it and would not exit with 0.
    ASSERT_TRUE(host.WaitForOutput("host running")) << host.Output();
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0) << host.Output();
    EXPECT_NE(host.Output().find("host stopping"), std::string::npos);
    std::remove(path.c_str());
}

} // namespace

// How to start a program in a network namespace of its own, with its loopback up, where no other
// program holds a port; empty when this process may not make one.
std::vector<std::string> InOwnNetwork() {
    // Making a network namespace this way takes root rights and the unshare tool, so without
    // either the probe is not even tried.
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0)
        return {};
    // The shell takes the first word appended after its script as $0 and the rest as "$@". With
    // the host's path and "demo" appended, exec runs the host with the argument demo. Because exec
    // replaces the shell, signals sent to the child reach the host itself, and its exit code comes
    // back unchanged. A new namespace starts with its loopback down, hence the ip command.
    std::vector<std::string> prefix = {"/usr/bin/unshare", "-n", "--",
                                       "/bin/sh",          "-c", "ip link set lo up && exec \"$0\" \"$@\""};
    // Root inside a container may still be denied a namespace, and ip may be absent. Running
    // /bin/true through the same prefix tries the whole chain.
    std::vector<std::string> probe = prefix;
    probe.push_back("/bin/true");
    std::string output;
    return RunToEnd(probe, &output) == 0 ? prefix : std::vector<std::string>{};
}

// The answer holds only for the moment, as the port is released again on return. If no socket can
// be made, bind fails too and the port counts as taken.
bool LoopbackPortFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // With SO_REUSEADDR, connections lingering in TIME_WAIT do not make the port look taken, while
    // a listening program still does.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return free;
}

// The demo listens on the fixed ports 5555 and 5557.
TEST(HostCommands, DemoRunsAndStopsOnSigint) {
    std::vector<std::string> argv = InOwnNetwork();
    if (argv.empty() && !(LoopbackPortFree(5555) && LoopbackPortFree(5557)))
        GTEST_SKIP() << "no network namespace can be made here, and another program holds 5555 or 5557";
    // argv holds either the namespace prefix or nothing, so the same two words complete both forms
    // of the command.
    argv.push_back(Host());
    argv.push_back("demo");
    fwtest::Subprocess host(argv);
    ASSERT_TRUE(host.WaitForOutput("host running")) << host.Output();
    host.Signal(SIGINT);
    EXPECT_EQ(host.Wait(), 0) << host.Output();
}

// Every device type at once through the host: all start, and SIGTERM stops and releases them cleanly.
TEST(HostCommands, AllSevenTypesStartAndStop) {
    const std::string record = "v001,115200,8,0,0,1,1,10,0,0,0,0";
    // Called once per attempt, so each attempt gets new ports. The TcpClient is given the
    // TcpServer's data port and so connects to it within the same host. No COM port is shared: 80
    // goes to the TcpServer, 82 to the TcpClient, 84 and 86 to the Redirector, 88 and 90 to the
    // two UDP managers.
    auto config = [&] {
        const std::string server = std::to_string(fwtest::FreeLoopbackPort());
        const std::string control = std::to_string(fwtest::FreeLoopbackPort());
        const std::string listen = std::to_string(fwtest::FreeLoopbackPort());
        const std::string udpLocal = std::to_string(fwtest::FreeLoopbackPort(SOCK_DGRAM));
        const std::string udpRemote = std::to_string(fwtest::FreeLoopbackPort(SOCK_DGRAM));
        const std::string simpleLocal = std::to_string(fwtest::FreeLoopbackPort(SOCK_DGRAM));
        return "pair COM80 COM81\npair COM82 COM83\npair COM84 COM85\npair COM86 COM87\npair COM88 COM89\n"
               "pair COM90 COM91\n"
               "device TcpServer = " +
               server + ";80;" + record + ";1;127.0.0.1;0;0;" + control +
               "\n"
               "device TcpClient = 127.0.0.1;" +
               server + ";82;" + record +
               ";1;0;;0;0;0\n"
               "device Serial Redirector = 84;" +
               record + ";86;" + record +
               ";1\n"
               "device UDP Manager = " +
               udpLocal + ";88;" + record + ";127.0.0.1 : " + udpRemote +
               "\n"
               "device Simple UDP Manager = " +
               simpleLocal + ";90;" + record +
               ";\n"
               "device Bridge = bridge_001,memory:all-seven,0,;bridge_001,tcp-listen:127.0.0.1:" +
               listen +
               ",0,\n"
               "device Spy = memory:all-seven-spy;0\n";
    };
    std::string path;
    const std::unique_ptr<fwtest::Subprocess> running = hosttest::RunWithFreshPorts(config, &path);
    fwtest::Subprocess& host = *running;
    // RunWithFreshPorts also returns a host that failed to start, so success still has to be
    // checked here.
    ASSERT_TRUE(host.WaitForOutput("host running")) << host.Output();
    // These are the names the running devices report, which differ from the configuration's type
    // names: "Serial Redirector" appears as "Redirector".
    for (const char* name : {"[TcpServer: ", "[TcpClient: ", "[Redirector: ", "[UdpManager: ",
                             "[SimpleUdpManager: ", "[Bridge: ", "[Spy: "})
        EXPECT_NE(host.Output().find(std::string("ok ") + name), std::string::npos) << name << host.Output();
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(20000), 0) << host.Output();
    std::remove(path.c_str());
}
