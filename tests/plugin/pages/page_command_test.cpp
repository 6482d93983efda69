// `ferrowind-host page`: the host opens a type's settings page, lists it and prints its settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// Runs the host program through the shell and judges it by its exit status and standard output.
// Host gathers both into this struct, where a status of -1 means that the pipe did not open or the
// program did not exit normally. Since the shell parses the arguments, a settings text needs
// single quotes around its semicolons.
struct HostRun {
    int status;
    std::string out;
};

HostRun Host(const std::string& arguments) {
    const std::string command =
        std::string(FW_BIN_DIR) + "/ferrowind-host page " + arguments + " 2>/dev/null";
    HostRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    // Output is read to its end before pclose waits, so the program cannot block on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string LastLine(const std::string& out) {
    // Trailing newlines are skipped: for "a\nb\n" end is 2 and start is 1, which gives "b". With
    // no text at all the length wraps to 0 and the result is empty.
    const size_t end = out.find_last_not_of('\n');
    const size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(PageCommandTest, PrintsTheDefaultPageAndItsSettings) {
    const HostRun run = Host("TcpServer");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.rfind("#32770 #0 (0,0 447x179) \"\"\n", 0), 0u) << run.out;
    EXPECT_NE(
        run.out.find("  ComboBox #1002 (243,29 105x130) \"COM1\" items=[\"COM1\"=1, \"COM2\"=2] sel=0\n"),
        std::string::npos)
        << run.out;
    EXPECT_EQ(LastLine(run.out), "settings: 5555;1;v001,115200,8,0,0,1,1,10,0,0,0,0;1;;0;0;0");
}

TEST(PageCommandTest, GivesADevicesSettingsBackUnchanged) {
    const HostRun run = Host("TcpServer '6000;2;v001,9600,7,2,1,0,1,20,1,2,3,4;0;127.0.0.1;1;0;7000'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(LastLine(run.out), "settings: 6000;2;v001,9600,7,2,1,0,1,20,1,2,3,4;0;127.0.0.1;1;0;7000");
}

TEST(PageCommandTest, RefusesAnUnknownType) {
    EXPECT_EQ(Host("NoSuchType").status, 1);
    EXPECT_EQ(Host("").status, 2);
}

} // namespace
