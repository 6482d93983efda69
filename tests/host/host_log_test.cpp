/*
 * Writes through HostLog into a temporary file and reads it back, to check that lines from several
 * threads do not mix and that levels and odd texts come out as expected.
 */
#include "host/HostLog.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The flush and rewind are needed between writing and reading the same stream; they also make the
// read start at the first line.
std::string ReadBack(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    return text;
}

TEST(HostLog, LinesFromManyThreadsStayWhole) {
    std::FILE* file = std::tmpfile();
    host::HostLog log(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 500; ++i)
                log.Write(2, ("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str());
        });
    for (auto& thread : threads)
        thread.join();
    std::istringstream lines(ReadBack(file));
    std::set<std::string> seen;
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("ok thread ", 0), 0u) << line;
        seen.insert(line);
    }
    // The set drops duplicates, so 4000 distinct lines mean that none was lost or written over
    // another.
    EXPECT_EQ(seen.size(), 8u * 500u);
    std::fclose(file);
}

TEST(HostLog, LevelsTraceAndLineBreaks) {
    std::FILE* file = std::tmpfile();
    host::HostLog log(file);
    log.Write(1, "bad");
    log.Write(3, "hidden");
    log.SetVerbose(true);
    log.Write(3, "shown");
    log.Write(2, "two\nlines");
    log.Write(2, nullptr);
    // Level 3 is dropped, not kept for later, until SetVerbose. A line break inside a message
    // becomes a space, and a null message still gives a line with its prefix.
    EXPECT_EQ(ReadBack(file), "error bad\ntrace shown\nok two lines\nok \n");
    std::fclose(file);
}

} // namespace
