// A device whose serial port is idle: its reader waits for input with no time limit, and Stop still
// ends that wait at once.
#include "plugin/lifecycle/DeviceRigs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace lifecycletest;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new fwtest::SocketsEnvironment);

struct IdleCase {
    const char* name;
    int factoryIndex;
    std::unique_ptr<Rig> (*make)();
};

void PrintTo(const IdleCase& c, std::ostream* out) {
    *out << c.name;
}

template <class T> std::unique_ptr<Rig> MakeOnFakePorts() {
    return std::make_unique<T>(true);
}

const IdleCase kIdleCases[] = {
    {"TcpServer", 0, MakeOnFakePorts<TcpServerRig>},
    {"TcpClient", 1, MakeOnFakePorts<TcpClientRig>},
    {"SerialRedirector", 2, MakeOnFakePorts<RedirectorRig>},
    {"UdpManager", 3, MakeOnFakePorts<UdpManagerRig>},
};

class IdleDevice : public ::testing::TestWithParam<IdleCase> {
protected:
    void SetUp() override {
        rig = GetParam().make();
        GetPluginFactory(&host, GetParam().factoryIndex)->CreateDevice(&device);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { ReleaseDeviceAndRig(device, rig); }

    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    std::unique_ptr<Rig> rig;
};

TEST_P(IdleDevice, StopEndsTheReadersWaitForInput) {
    ASSERT_TRUE(device->SetSettings(rig->Text(0).c_str()));
    ASSERT_TRUE(device->Start());
    fw::FakePort* port = rig->LosablePort();
    ASSERT_NE(port, nullptr);
    // Nothing comes: the reader ends up waiting for input on its port.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return port->IdleReaders() == 1; }));

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        device->Stop();
        stopped = true;
    });
    // Generous: the wait ignores no clock, so only Stop can end it.
    const bool prompt = fwtest::WaitUntil([&] { return stopped.load(); }, std::chrono::seconds(5));
    EXPECT_TRUE(prompt) << "Stop waited for input that never came";
    if (!prompt)
        rig->FeedSerial("x"); // lets the test itself end
    stopper.join();
    EXPECT_EQ(port->IdleReaders(), 0);
}

INSTANTIATE_TEST_SUITE_P(SerialTypes, IdleDevice, ::testing::ValuesIn(kIdleCases),
                         [](const ::testing::TestParamInfo<IdleCase>& info) { return info.param.name; });

} // namespace
