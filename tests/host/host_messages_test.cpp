// What the host answers where the user goes wrong: each line says what is wrong, in words, and where
// the rules are written; no line shows an error code alone.
#include "HostFiles.h"
#include "support/Subprocess.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using hosttest::Host;
using hosttest::WriteConfig;

// Drives the host as a child process through a table of faulty configurations and command lines,
// then checks its exit status and what it printed. Each row becomes an argument list: an optional
// shell that lowers the open-file limit, the host, the row's words and, last, the path of a
// temporary configuration file. The pseudo-terminal and the folder are made before the table,
// because rows build their paths into their text.
const std::string kRecord = "v001,115200,8,0,0,1,1,10,0,0,0,0";

std::string ManyUdpHosts(int count) {
    std::string list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + std::string("127.0.0.1 : ") + std::to_string(6000 + i);
    return list;
}

TEST(HostMessages, EveryMistakeIsToldInWords) {
    // Must outlive the loop over the cases, since rows name its path as the target of their port
    // lines.
    hosttest::Pty terminal;
    ASSERT_FALSE(terminal.Path().empty());
    char folder[] = "/tmp/fw-host-conf.d-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so the array must be writable and rows
    // may copy it only after this call.
    ASSERT_NE(::mkdtemp(folder), nullptr);

    struct Case {
        std::string config;              // the file's text; the command names it last
        std::vector<std::string> words;  // the command, the file's path appended when there is a config
        int code;                        // the exit status
        std::vector<std::string> wanted; // in the output, in this order
        bool keepsRunning = false;       // runs on after the lines: stopped by SIGINT
        std::string limitFiles = "";     // started under this `ulimit -n`
    };
    const std::string tcpServerNeedsMore =
        "line 2: TcpServer refused the settings \"5555;3\": it needs at least "
        "3 fields, DATAPORT;COM;RECORD, and has 2; see docs/settings.md#tcpserver";
    // Rows are filled in member order and may leave out the trailing members, so a row that sets
    // limitFiles has to write keepsRunning as well, even when it is false.
    const std::vector<Case> cases = {
        {"pair COM3 COM4\ndevice TcpServer = 5555;3\n", {"check"}, 1, {tcpServerNeedsMore}},
        {"pair COM3 COM4\ndevice TcpClient = 127.0.0.1;4001;3;v001,9600\n",
         {"check"},
         1,
         {"TcpClient refused the settings \"127.0.0.1;4001;3;v001,9600\": field 4, RECORD \"v001,9600\", is "
          "not "
          "a serial record: the tag v001 and eleven numbers, joined by \",\"; see "
          "docs/settings.md#tcpclient"}},
        {"device Serial Redirector = 3;" + kRecord + ";4\n",
         {"check"},
         1,
         {"it needs at least 4 fields, COM1;RECORD1;COM2;RECORD2, and has 3; "
          "see docs/settings.md#serial-redirector"}},
        {"device UDP Manager = 0;3;" + kRecord + ";127.0.0.1:5000\n",
         {"check"},
         1,
         {"field 4, HOSTS: entry 1, \"127.0.0.1:5000\", is not HOST : PORT (a blank is needed before the "
          "colon); see docs/settings.md#udp-manager"}},
        {"device Simple UDP Manager = 0;3;" + kRecord + ";a : 1,b : x\n",
         {"check"},
         1,
         {"field 4, HOSTS: entry 2, \"b : x\", has no port number after its \":\"; "
          "see docs/settings.md#simple-udp-manager"}},
        {"device Bridge = bridge_001,memory:a,0;memory:b\n",
         {"check"},
         1,
         {"field 1, ENDPOINT1, is a bridge_001 record of 3 fields; it needs 4: "
          "bridge_001,STREAM,READONLY,TRANSFORMERS; see docs/settings.md#bridge"}},
        {"device Bridge = memory:a;memory:b;memory:c\n",
         {"check"},
         1,
         {"it needs exactly 2 fields, ENDPOINT1;ENDPOINT2, and has 3; see docs/settings.md#bridge"}},
        {"device Spy = memory:s\n", {"check"}, 1, {"it needs at least 2 fields, STREAM;INDEX, and has 1"}},
        // Ports open exclusively: the second device could never start.
        {"pair COM10 COM11\ndevice TcpServer = 5555;10;" + kRecord + "\ndevice TcpServer = 5556;10;" +
             kRecord + "\n",
         {"check"},
         1,
         {"line 3: COM10 is already used by device 0 (TcpServer: TCP COM10 : 5555,0)"}},
        {"pair COM10 COM11\ndevice Serial Redirector = 10;" + kRecord + ";10;" + kRecord + "\n",
         {"check"},
         1,
         {"line 2: COM10 is already used by this device"}},
        {"pair COM10 COM11\ndevice TcpServer = 5555;10;" + kRecord + ";1;localhost\n",
         {"check"},
         1,
         {"line 2: TcpServer: field 5, ADDRESS, \"localhost\", is not a dotted IPv4 address"}},
        {"port COM42 = " + terminal.Path() + "\ndevice TcpServer = 0;42;v001,115201,8,0,0,1,1,10,0,0,0,0\n",
         {"run"},
         1,
         {"COM port initialization failed", ") did not start: the port does not take 115201 baud"}},
        {"pair COM10 COM11\ndevice UDP Manager = 0;10;" + kRecord + ";nosuch.invalid : 5000\n",
         {"run"},
         1,
         {"Cannot resolve name nosuch.invalid", ") did not start: nosuch.invalid: "}},
        {"pair COM10 COM11\ndevice UDP Manager = 0;10;" + kRecord + ";" + ManyUdpHosts(100) + "\n",
         {"run"},
         1,
         {") did not start: too many open files"},
         false,
         "64"},
        {"pair COM10 COM11\ndevice TcpClient = nosuch.invalid;4001;10;" + kRecord + "\n",
         {"run"},
         0,
         {"TCP data connection cannot be established: nosuch.invalid: ",
          "; trying again while the device runs", "host running"},
         true},
        {"", {"check", folder}, 1, {"ferrowind-host: " + std::string(folder) + " is a directory"}},
        {"", {"frob"}, 2, {"ferrowind-host: unknown command \"frob\"\nusage: ferrowind-host"}},
        {"pair COM100000 COM100001\n",
         {"check"},
         1,
         {"line 1: COM100000: the number is out of range (COM0 to COM99999)"}},
        {"port COM3 = " + terminal.Path() + "\nport COM3 = " + terminal.Path() + "\n",
         {"check"},
         1,
         {"line 2: COM3 is already named on line 1: port COM3 = "}},
        {"pair COM3 COM4\npair COM5 COM3\n", {"check"}, 1, {"line 2: COM3 is already named on line 1"}},
    };

    // A code on its own ("error 10057") tells the user nothing.
    const std::regex bareCode("error [0-9]");
    for (const Case& c : cases) {
        std::vector<std::string> argv;
        // After -c and its script, sh takes the next word as $0 and the others as $@, so the
        // host's path lands in $0 and its arguments in $@. The limit set by ulimit survives exec,
        // and exec puts the host in the shell's place, so signals and the exit status are the
        // host's own. With 64, a device that needs 100 hosts runs out of descriptors.
        if (!c.limitFiles.empty())
            argv = {"/bin/sh", "-c", "ulimit -n " + c.limitFiles + " && exec \"$0\" \"$@\""};
        argv.push_back(Host());
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        // An empty config writes no file and appends no argument, which lets a row pass a folder
        // or an unknown command instead.
        const std::string path = c.config.empty() ? std::string() : WriteConfig(c.config);
        if (!path.empty())
            argv.push_back(path);
        fwtest::Subprocess host(argv);
        // Such a host would not exit by itself. Waiting for the last wanted text, "host running",
        // before the signal keeps the stop from cutting off the lines to be checked.
        if (c.keepsRunning) {
            EXPECT_TRUE(host.WaitForOutput(c.wanted.back())) << c.config << host.Output();
            host.Signal(SIGINT);
        }
        EXPECT_EQ(host.Wait(), c.code) << c.config << host.Output();
        const std::string output = host.Output();
        // Each search begins where the previous match ended, so the texts must appear in the
        // listed order and cannot overlap.
        size_t at = 0;
        for (const std::string& text : c.wanted) {
            const size_t found = output.find(text, at);
            EXPECT_NE(found, std::string::npos) << "wanted: " << text << "\n" << output;
            // Going on would add the text's length to npos, which wraps round to a small offset
            // and makes later searches meaningless.
            if (found == std::string::npos)
                break;
            at = found + text.size();
        }
        // Checked on the whole output, not just the wanted lines: "error 10057" anywhere fails the
        // row, while "error" followed by a word passes.
        EXPECT_FALSE(std::regex_search(output, bareCode)) << output;
        if (!path.empty())
            std::remove(path.c_str());
    }
    ::rmdir(folder);
}

} // namespace
