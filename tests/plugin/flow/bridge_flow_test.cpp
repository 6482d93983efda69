// The Bridge between two TCP listening streams, with a fast sender on one side and a receiver on the
// other that is slower than the data: every byte arrives, in order, and memory stays bounded.
#include "common/IPelkDevice.h"
#include "plugin/PluginEntry.h"
#include "plugin/flow/FlowPeers.h"
#include "support/RecordingHost.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

using namespace std::chrono_literals;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new fwtest::SocketsEnvironment);

struct SlowReceiver {
    const char* name;
    int receiveBuffer;
    flowtest::ReadPace pace;
};

void PrintTo(const SlowReceiver& c, std::ostream* os) {
    *os << c.name;
}

class BridgeFlow : public ::testing::TestWithParam<SlowReceiver> {
protected:
    void SetUp() override {
        GetPluginFactory(&host, 5)->CreateDevice(&device);
        ASSERT_NE(device, nullptr);
        // Fresh ports again when another program took one after it was picked.
        for (int attempt = 1;; ++attempt) {
            port1 = fwtest::FreePort();
            port2 = fwtest::FreePort();
            const std::string settings = "tcp-listen:127.0.0.1:" + std::to_string(port1) +
                                         ";tcp-listen:127.0.0.1:" + std::to_string(port2);
            ASSERT_TRUE(device->SetSettings(settings.c_str()));
            if (device->Start())
                break;
            ASSERT_TRUE(attempt < fwtest::kPortTries && fwtest::LastErrorIsPortTaken()) << fw_LastErrorText();
        }
    }
    void TearDown() override {
        if (device) {
            device->Stop();
            device->Release();
        }
    }

    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    u_short port1 = 0, port2 = 0;
};

TEST_P(BridgeFlow, ReceiverGetsEveryByteAndMemoryStaysBounded) {
    const SlowReceiver& c = GetParam();
    const uint64_t total = fwtest::ScaledVolume(64u << 20);
    // The receiver is the Bridge's peer on stream 2 before the first byte comes.
    SOCKET receiver = flowtest::ConnectClient(port2, c.receiveBuffer);
    ASSERT_NE(receiver, INVALID_SOCKET);
    SOCKET sender = flowtest::ConnectClient(port1);
    ASSERT_NE(sender, INVALID_SOCKET);

    const auto start = std::chrono::steady_clock::now();
    uint64_t sent = 0;
    std::thread sending([&] { sent = flowtest::SendPattern(sender, total); });
    const flowtest::Received received = flowtest::ReadPattern(receiver, total, c.pace);
    sending.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peakKb = fwtest::ProcessMemoryKb("VmHWM");
    std::cout << c.name << ": " << received.bytes << " of " << total << " bytes in " << seconds
              << " s, first wrong byte " << received.firstWrong << ", peak resident " << peakKb << " kB"
              << std::endl;

    EXPECT_EQ(sent, total);
    EXPECT_EQ(received.bytes, total);
    EXPECT_EQ(received.firstWrong, -1);
    if (!fwtest::kSanitizedBuild) {
        EXPECT_LT(received.peakResidentKb, 64 * 1000);
        EXPECT_LT(peakKb, 64 * 1000);
    }
    closesocket(sender);
    closesocket(receiver);
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, BridgeFlow,
    ::testing::Values(
        // A 4 KiB receive buffer read steadily, about 7 MB/s: far slower than the sender.
        SlowReceiver{"SlowReader", 4096, flowtest::ReadPace{4096, 500us, 0ms}},
        // Busy for 3 s (less than the send time-out), then reads at full speed.
        SlowReceiver{"PausesThreeSeconds", 0, flowtest::ReadPace{64 * 1024, 0us, 3000ms}}),
    [](const ::testing::TestParamInfo<SlowReceiver>& info) { return std::string(info.param.name); });

} // namespace
