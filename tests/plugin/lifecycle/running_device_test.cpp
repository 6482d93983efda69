// What every device type does with settings and spies while data flows through it.
#include "plugin/lifecycle/DeviceRigs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace lifecycletest;

// Takes each entry of kRigCases through a live device. The fixture makes a rig and the device of
// the matching factory index, and Start proves the path with one marker. A pump thread then calls
// the rig's Move while the test thread calls the device. The threads report to each other through
// the atomics pumping, failed and moved, and the pump must be joined before the rig or the device
// goes away.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new fwtest::SocketsEnvironment);

class RunningDevice : public ::testing::TestWithParam<RigCase> {
protected:
    void SetUp() override {
        rig = GetParam().make(host);
        GetPluginFactory(&host, GetParam().factoryIndex)->CreateDevice(&device);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        StopPump();
        ReleaseDeviceAndRig(device, rig);
    }
    void Start() {
        ASSERT_TRUE(device->SetSettings(rig->Text(0).c_str()));
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(rig->Attach(*device));
        ASSERT_TRUE(rig->Move("first"));
    }
    // Keeps markers moving through the device on a thread of its own.
    void StartPump() {
        pump = std::thread([this] {
            for (int i = 0; pumping; ++i) {
                if (!rig->Move("<" + std::to_string(i) + ">")) {
                    failed = true;
                    return;
                }
                ++moved;
            }
        });
    }
    void StopPump() {
        pumping = false;
        if (pump.joinable())
            pump.join();
    }
    // Waits until a few more markers went through (or the pump failed).
    bool MoreMoved() {
        const int before = moved;
        return fwtest::WaitUntil([&] { return failed || moved >= before + 2; }) && !failed;
    }

    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    std::unique_ptr<Rig> rig;
    std::thread pump;
    std::atomic<bool> pumping{true};
    std::atomic<bool> failed{false};
    std::atomic<int> moved{0};
};

TEST_P(RunningDevice, SettingsGivenWhileDataFlowsAreTakenOrRefusedWithOneLine) {
    Start();
    const std::string name = device->GetDisplayName();
    const std::string kept = device->GetSettings();
    host.ClearLines();
    StartPump();
    constexpr int kChanges = 20;
    for (int i = 0; i < kChanges; ++i) {
        // Variants 1 and 2 alternate, so each text differs from the one given just before.
        const std::string text = rig->Text(1 + i % 2);
        const bool taken = device->SetSettings(text.c_str());
        if (GetParam().acceptsWhileRunning) {
            EXPECT_TRUE(taken);
            EXPECT_EQ(device->GetSettings(), text);
        } else {
            EXPECT_FALSE(taken);
            EXPECT_EQ(device->GetSettings(), kept);
            EXPECT_EQ(device->GetDisplayName(), name);
        }
        ASSERT_TRUE(MoreMoved()) << "data stopped after change " << i;
    }
    StopPump();
    EXPECT_FALSE(failed);
    // Only error lines with exactly this text count, so a refusing type must log 20 for 20
    // changes.
    const std::string refusal = "[" + name + "] Settings cannot change while the device runs";
    int refusals = 0;
    for (const fwtest::LogLine& line : host.Lines())
        refusals += line.level == LOG_ERROR && line.text == refusal ? 1 : 0;
    EXPECT_EQ(refusals, GetParam().acceptsWhileRunning ? 0 : kChanges);
    EXPECT_TRUE(device->Stop());
    // Stopped, every type takes settings again, without an error.
    host.ClearLines();
    EXPECT_TRUE(device->SetSettings(rig->Text(0).c_str()));
    for (const fwtest::LogLine& line : host.Lines())
        EXPECT_NE(line.level, LOG_ERROR) << line.text;
}

TEST_P(RunningDevice, ANullSpyIsRefusedAndNothingIsHandedToIt) {
    EXPECT_FALSE(device->AddSpy(nullptr));
    Start();
    EXPECT_FALSE(device->AddSpy(nullptr));
    StartPump();
    EXPECT_TRUE(MoreMoved());
    // A type that supports spying must report true here; for the others either answer passes.
    EXPECT_TRUE(device->RemoveSpy(nullptr) || !device->IsSpyingSupported());
}

INSTANTIATE_TEST_SUITE_P(EveryType, RunningDevice, ::testing::ValuesIn(kRigCases),
                         [](const ::testing::TestParamInfo<RigCase>& info) { return info.param.name; });

} // namespace
