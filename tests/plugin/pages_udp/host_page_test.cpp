// `ferrowind-host page` opens both UDP types' page inside the host process and prints its settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct HostRun {
    int status;
    std::string out;
};

HostRun Page(const std::string& arguments) {
    // The whole line goes through a shell, so callers put quotes around names and texts that hold
    // blanks or semicolons; stderr is dropped, leaving only standard output to compare.
    const std::string command = std::string(FW_BIN_DIR) + "/ferrowind-host page " + arguments + " 2>/dev/null";
    HostRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    // Reading to the end before pclose keeps the child from blocking on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code; a host ended by a signal gives -1, as does a
    // pipe that did not open.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(UdpHostPage, BothTypesGiveTheirSettingsBackThroughThePage) {
    const std::string text = "5000;2;v001,9600,7,2,1,0,1,20,1,2,3,4;10.0.0.1 : 5001,b : 2";
    for (const char* type : {"'UDP Manager'", "'Simple UDP Manager'"}) {
        SCOPED_TRACE(type);
        const HostRun run = Page(std::string(type) + " '" + text + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("\"10.0.0.1 : 5001\""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("settings: " + text + "\n"), std::string::npos) << run.out;
    }
    const HostRun defaults = Page("'UDP Manager'");
    ASSERT_EQ(defaults.status, 0) << defaults.out;
    // The closing semicolon stands before an empty host list.
    EXPECT_NE(defaults.out.find("settings: 4444;1;v001,115200,8,0,0,1,1,10,0,0,0,0;\n"), std::string::npos)
        << defaults.out;
}

} // namespace
