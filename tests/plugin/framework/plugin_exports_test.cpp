#include "support/Subprocess.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// The module's only symbol of its own is its entry point: everything else stays inside.
TEST(PluginExports, OnlyGetPluginFactoryIsExported) {
    std::string output;
    ASSERT_EQ(fwtest::RunToEnd({"/usr/bin/nm", "-D", "--defined-only", fwtest::BinDir() + "/Ferrowind.plg"}, &output),
              0)
        << output;
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> names;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (!name.empty())
            names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"GetPluginFactory"}) << output;
}

} // namespace
