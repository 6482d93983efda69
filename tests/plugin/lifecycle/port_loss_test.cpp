// Every type that works on a serial port, when the port goes away while the device runs and comes back.
#include "plugin/lifecycle/DeviceRigs.h"

#include <gtest/gtest.h>

namespace {

using namespace lifecycletest;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new fwtest::SocketsEnvironment);

template <class T> std::unique_ptr<Rig> MakeOnFake(fwtest::RecordingHost&) {
    return std::make_unique<T>(true);
}
// Write-only, nothing reads the port, yet its loss is noticed all the same.
template <class T> std::unique_ptr<Rig> MakeWriteOnlyOnFake(fwtest::RecordingHost&) {
    return std::make_unique<T>(true, true);
}

const RigCase kSerialCases[] = {
    {"TcpServer", 0, false, MakeOnFake<TcpServerRig>},
    {"TcpClient", 1, true, MakeOnFake<TcpClientRig>},
    {"SerialRedirector", 2, true, MakeOnFake<RedirectorRig>},
    {"UdpManager", 3, false, MakeOnFake<UdpManagerRig>},
    {"SimpleUdpManager", 4, false, MakeOnFake<SimpleUdpManagerRig>},
    {"TcpServerWriteOnly", 0, false, MakeWriteOnlyOnFake<TcpServerRig>},
    {"TcpClientWriteOnly", 1, true, MakeWriteOnlyOnFake<TcpClientRig>},
};

class LostPort : public ::testing::TestWithParam<RigCase> {
protected:
    void SetUp() override {
        rig = GetParam().make(host);
        GetPluginFactory(&host, GetParam().factoryIndex)->CreateDevice(&device);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->SetSettings(rig->Text(0).c_str()));
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(rig->Attach(*device));
        port = rig->LosablePort();
        ASSERT_NE(port, nullptr);
    }
    void TearDown() override { ReleaseDeviceAndRig(device, rig); }
    // The lines of the level that tell of the device's port, with the given words after its name.
    int CountLines(int level, const std::string& words) {
        int count = 0;
        for (const fwtest::LogLine& line : host.Lines())
            count += line.level == level && line.text.rfind(Prefix() + words, 0) == 0 ? 1 : 0;
        return count;
    }
    std::string Prefix() {
        return "[" + std::string(device->GetDisplayName()) + "] COM port " + PortName() + " ";
    }
    std::string PortName() {
        // The field of the settings text that holds the number of the port the rig can take away.
        static const int kPortField[] = {1, 2, 0, 1, 1};
        std::string text = rig->Text(0);
        for (int i = 0; i < kPortField[GetParam().factoryIndex]; ++i)
            text.erase(0, text.find(';') + 1);
        return "COM" + text.substr(0, text.find(';'));
    }

    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    std::unique_ptr<Rig> rig;
    fw::FakePort* port = nullptr;
};

TEST_P(LostPort, IsLoggedOnceTriedEverySecondAndCarriesDataBothWaysOnceBack) {
    ASSERT_TRUE(rig->Move("first"));
    ASSERT_TRUE(rig->MoveBack("back"));

    port->SetPresent(false);
    port->HangUp();
    // The Simple UDP Manager meets its port only when a request comes.
    rig->Push("lost");
    const std::string lost = "lost (the device is not connected), reopening it every second";
    ASSERT_TRUE(fwtest::WaitUntil([&] { return CountLines(LOG_ERROR, lost) == 1; }));
    // Each try opens the port under its two names.
    const size_t triesAtLoss = port->CountCalls("CreateFileA");
    EXPECT_TRUE(fwtest::WaitUntil([&] { return port->CountCalls("CreateFileA") >= triesAtLoss + 4; }));
    EXPECT_FALSE(port->IsOpen());

    port->SetPresent(true);
    EXPECT_TRUE(
        fwtest::WaitUntil([&] { return CountLines(LOG_SUCCESS, "reopened") == 1; }, std::chrono::seconds(3)));
    EXPECT_TRUE(rig->Move("again"));
    // What came while the port was away is not written late.
    EXPECT_TRUE(rig->MoveBack("back again"));
    EXPECT_EQ(CountLines(LOG_ERROR, lost), 1);
    EXPECT_EQ(CountLines(LOG_SUCCESS, "reopened"), 1);
}

TEST_P(LostPort, StopEndsTheRetries) {
    ASSERT_TRUE(rig->Move("first"));
    port->SetPresent(false);
    port->HangUp();
    rig->Push("lost");
    ASSERT_TRUE(fwtest::WaitUntil([&] { return CountLines(LOG_ERROR, "lost (") == 1; }));
    EXPECT_TRUE(device->Stop());
    port->SetPresent(true);
    const int opens = port->OpenCount();
    // Started again, the device opens the port once, itself.
    ASSERT_TRUE(device->Start());
    EXPECT_EQ(port->OpenCount(), opens + 1);
    EXPECT_EQ(CountLines(LOG_SUCCESS, "reopened"), 0);
}

INSTANTIATE_TEST_SUITE_P(SerialTypes, LostPort, ::testing::ValuesIn(kSerialCases),
                         [](const ::testing::TestParamInfo<RigCase>& info) { return info.param.name; });

} // namespace
