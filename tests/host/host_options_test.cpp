// The command line: options anywhere, help and the version on standard output, mistakes on standard error.
#include "HostFiles.h"
#include "support/Subprocess.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using hosttest::Host;

// Runs the host through the shell and compares its exit status, standard output and standard error
// for help, version, verbose and mistaken command lines. RunHost starts the host twice for each
// outcome, once per stream, so the words given to it must be harmless to repeat; the status comes
// from the first run. The expected version is read from the project's CMakeLists.txt, and the
// expected usage text from the host's own help output.
struct Outcome {
    int code;
    std::string out; // standard output alone
    std::string err; // standard error alone
};

// Runs the host with the words after its name, keeping its two outputs apart.
Outcome RunHost(const std::string& words) {
    // The words go into the shell line unquoted, so "-v --help" reaches the host as two arguments
    // and an empty string as none.
    Outcome outcome;
    outcome.code =
        fwtest::RunToEnd({"/bin/sh", "-c", "exec " + Host() + " " + words + " 2>/dev/null"}, &outcome.out);
    // Redirections apply from left to right: standard error first takes over the captured output,
    // then standard output is discarded. In the other order both would be lost.
    fwtest::RunToEnd({"/bin/sh", "-c", "exec " + Host() + " " + words + " 2>&1 >/dev/null"}, &outcome.err);
    return outcome;
}

// The version that CMake's project() sets.
std::string ProjectVersion() {
    std::ifstream in(std::string(FW_SOURCE_DIR) + "/CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    // The match holds iterators into this string, so it has to be a named object that lives until
    // the group is copied out.
    const std::string content = text.str();
    return std::regex_search(content, match, std::regex(R"(project\(Ferrowind VERSION ([0-9.]+))"))
               ? match[1].str()
               : "";
}

TEST(HostOptions, HelpAndVersionGoToStandardOutput) {
    for (const char* help : {"-h", "--help", "help", "-v --help"}) {
        const Outcome outcome = RunHost(help);
        EXPECT_EQ(outcome.code, 0) << help;
        EXPECT_EQ(outcome.err, "") << help;
        // The leading newline ties each entry to the start of a line, so the same word inside a
        // sentence does not count.
        for (const char* line : {"\n  list ", "\n  check CONFIG ", "\n  run CONFIG ", "\n  demo ",
                                 "\n  page TYPE [SETTINGS] ", "\n    -c CONFIG "})
            EXPECT_NE(outcome.out.find(line), std::string::npos) << help << ": " << line << outcome.out;
    }
    const std::string version = ProjectVersion();
    // An unreadable file or a changed project line gives an empty version, which is caught here
    // rather than as a puzzling mismatch below.
    ASSERT_FALSE(version.empty());
    const Outcome outcome = RunHost("--version");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, "ferrowind-host " + version + "\n");
}

TEST(HostOptions, VerboseStandsAnywhere) {
    const std::string path = hosttest::WriteConfig("device Bridge = memory:a;memory:b\n");
    for (const std::string& words :
         std::vector<std::string>{"-v list", "list -v", "-v check " + path, "check " + path + " -v"})
        EXPECT_EQ(RunHost(words).code, 0) << words;
    std::remove(path.c_str());
}

TEST(HostOptions, AMistakeGivesTheUsageOnStandardError) {
    const std::string help = RunHost("--help").out;
    // What was not understood comes first, where it can be told, then the usage.
    const std::pair<const char*, std::string> cases[] = {
        {"", ""},
        {"--bogus", "ferrowind-host: unknown option \"--bogus\"\n"},
        {"list --bogus", "ferrowind-host: unknown option \"--bogus\"\n"},
        {"-x check /nonexistent", "ferrowind-host: unknown option \"-x\"\n"},
        {"frobnicate", "ferrowind-host: unknown command \"frobnicate\"\n"},
        {"list extra", "ferrowind-host: list takes no arguments\n"},
    };
    for (const auto& [words, mistake] : cases) {
        const Outcome outcome = RunHost(words);
        EXPECT_EQ(outcome.code, 2) << words;
        EXPECT_EQ(outcome.out, "") << words;
        // Equality over the whole stream proves both the order and that nothing else is printed.
        // With no words at all, the usage stands alone.
        EXPECT_EQ(outcome.err, mistake + help) << words;
    }
}

} // namespace
