/*
 * Checks how configuration text becomes a list of entries, each with a kind, two strings and its
 * line number, and how a bad line is reported. The text is handed to ParseConfig directly, with no
 * file or host process involved.
 */
#include "host/HostConfig.h"

#include <gtest/gtest.h>

namespace {

using host::ConfigEntry;

TEST(HostConfig, ReadsEveryKindOfEntry) {
    host::Config config;
    std::string error;
    ASSERT_TRUE(host::ParseConfig("# a comment\n"
                                  "port COM3 = /dev/ttyUSB0   # the adapter\n"
                                  "\n"
                                  "pair COM10 COM11\n"
                                  "device Serial Redirector = 1;2;v001,1,2,3;v001,4 # two ports\n"
                                  "device Spy = 0;file:/tmp/a#b\n",
                                  &config, &error))
        << error;
    ASSERT_EQ(config.entries.size(), 4u);
    EXPECT_EQ(config.entries[0].kind, ConfigEntry::Port);
    EXPECT_EQ(config.entries[0].first, "COM3");
    EXPECT_EQ(config.entries[0].second, "/dev/ttyUSB0");
    EXPECT_EQ(config.entries[0].line, 2);
    EXPECT_EQ(config.entries[1].kind, ConfigEntry::Pair);
    EXPECT_EQ(config.entries[1].second, "COM11");
    EXPECT_EQ(config.entries[2].first, "Serial Redirector");
    // Everything after the equals sign stays one string, semicolons and commas included; only the
    // trailing comment and the space before it are cut.
    EXPECT_EQ(config.entries[2].second, "1;2;v001,1,2,3;v001,4");
    EXPECT_EQ(config.entries[3].second, "0;file:/tmp/a#b") << "a # inside a word is not a comment";
}

TEST(HostConfig, BadLinesAreNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"pair COM1\n", "line 1:"},           {"\nport COM1 /dev/x\n", "line 2:"},
        {"port TTY1 = /dev/x\n", "line 1:"},  {"pair COM1 COM1\n", "line 1:"},
        {"pair COM1 COM2 COM3\n", "line 1:"}, {"device TcpServer\n", "line 1:"},
        {"\n\n\nfrobnicate\n", "line 4:"},
    };
    for (const auto& [text, where] : cases) {
        host::Config config;
        std::string error;
        EXPECT_FALSE(host::ParseConfig(text, &config, &error)) << text;
        EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    }
}

} // namespace
