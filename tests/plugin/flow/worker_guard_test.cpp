// What a worker thread or a callback throws is logged under the device's name and never ends the
// process; a worker's body starts again until it returns normally, unless its device is stopping.
#include "plugin/PluginEntry.h"
#include "plugin/WorkerGuard.h"
#include "support/RecordingHost.h"

#include <gtest/gtest.h>
#include <new>
#include <regex>
#include <stdexcept>

namespace {

TEST(WorkerGuard, ExceptionIsLoggedAndTheBodyStartsAgain) {
    fwtest::RecordingHost host;
    GetPluginFactory(&host, 0);
    int runs = 0;
    RunWorker(
        "Device",
        [&] {
            if (++runs == 1)
                throw std::bad_alloc();
            if (runs == 2)
                throw std::regex_error(std::regex_constants::error_paren);
            if (runs == 3)
                throw 42;
        },
        [] { return false; });
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(host.HasLine(LOG_ERROR, "[Device] Unexpected error: std::bad_alloc"));
    EXPECT_TRUE(host.HasLine(LOG_ERROR, "[Device] Unexpected error: unknown exception"));

    // A stopping device's body is not started again.
    runs = 0;
    RunWorker(
        "Device", [&] { ++runs, throw std::runtime_error("once"); }, [] { return true; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(host.HasLine(LOG_ERROR, "[Device] Unexpected error: once"));
    GetPluginFactory(nullptr, 99);
}

} // namespace
