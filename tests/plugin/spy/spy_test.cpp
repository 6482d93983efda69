#include "plugin/CSpyingSupportedImpl.h"
#include "plugin/PluginEntry.h"
#include "plugin/bridge/StreamTestPeer.h"
#include "plugin/devices/Spy/CSpy.h"
#include "support/PosixPorts.h"
#include "support/RecordingHost.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

// A watched device whose reports the test makes; counts registrations.
class FakeTarget : public IPelkDevice {
public:
    const char* GetDisplayName() override { return "fake"; }
    int GetActiveLinkCount() override { return 0; }
    const char* GetSettings() override { return ""; }
    bool SetSettings(const char*) override { return true; }
    bool Start() override { return true; }
    bool Stop() override { return true; }
    int GetStatus() override { return 0; }
    bool IsSpyingSupported() override { return spying.IsSpyingSupported(); }
    // Counts the call before its outcome is known, so a refused registration would be counted too.
    bool AddSpy(IDeviceSpyInterface* spy) override {
        ++adds;
        return spying.AddSpy(spy);
    }
    // Counts calls as well, including one for a spy that was never registered.
    bool RemoveSpy(IDeviceSpyInterface* spy) override {
        ++removes;
        return spying.RemoveSpy(spy);
    }
    // The length is passed along with the pointer, so data may contain zero bytes.
    void Report(const std::string& data, int direction, const char* label) {
        spying.NotifySpies(this, reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<int>(data.size()), direction, label);
    }
    int adds = 0;
    int removes = 0;

private:
    // The plug-in's own registration code, so that adding, removing and notifying work here as
    // that class does them.
    CSpyingSupportedImpl spying;
};

// Records which indices were asked for.
class IndexHost : public fwtest::RecordingHost {
public:
    // Notes the index and then answers as the base class does, so a test can check which device
    // was looked up and how often.
    CRefPtr<IPelkDevice> GetDevice(int index) override {
        asked.push_back(index);
        return RecordingHost::GetDevice(index);
    }
    std::vector<int> asked;
};

// Host devices: 0 the fake target, 1 the Spy itself.
class SpyTest : public ::testing::Test {
protected:
    // The fixture takes its own reference to the target, which keeps it alive while tests swap the
    // host's device list. Factory 6 makes the Spy, and the reference from CreateDevice is given
    // back in TearDown.
    void SetUp() override {
        target->AddRef();
        GetPluginFactory(&host, 6)->CreateDevice(&spy);
        host.SetDevices({target, spy});
        pipe = fwtest::UniquePipe("spy");
    }
    // The Spy is stopped and released before the target, because stopping it calls RemoveSpy on
    // the target. A test that released the Spy itself sets the pointer to null to skip that part.
    void TearDown() override {
        if (spy) {
            spy->Stop();
            spy->Release();
        }
        host.SetDevices({});
        target->Release();
    }
    void Configure(int index) { ASSERT_TRUE(spy->SetSettings((pipe + ";" + std::to_string(index)).c_str())); }
    // Uses the display name of the moment, which changes with the settings, so it is called after
    // they are in place.
    std::string Line(const char* text) const {
        return std::string("[") + spy->GetDisplayName() + "] " + text;
    }

    IndexHost host;
    FakeTarget* target = new FakeTarget();
    IPelkDevice* spy = nullptr;
    std::string pipe;
};

TEST_F(SpyTest, SettingsNeedStreamAndIndex) {
    CSpy* real = dynamic_cast<CSpy*>(spy);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->GetDeviceIndex(), -1);
    // The first text has neither field and the second lacks the index. Both are refused and leave
    // name and text empty.
    for (const char* text : {"", "memory:x"}) {
        EXPECT_FALSE(spy->SetSettings(text)) << text;
        EXPECT_STREQ(spy->GetSettings(), "");
        EXPECT_STREQ(spy->GetDisplayName(), "");
    }
    // A third field does no harm: it is not used, but it stays in the text that GetSettings
    // returns.
    ASSERT_TRUE(spy->SetSettings("memory:x;3;ignored"));
    EXPECT_STREQ(spy->GetSettings(), "memory:x;3;ignored");
    EXPECT_STREQ(spy->GetDisplayName(), "Spy: [Device 3] => Memory x");
    EXPECT_EQ(real->GetStreamSettings(), "memory:x");
    EXPECT_EQ(real->GetDeviceIndex(), 3);
    // Two fields are enough to be accepted, whatever they hold. The empty stream part shows only
    // in the display name, and "x" is read as index 0.
    ASSERT_TRUE(spy->SetSettings(";x"));
    EXPECT_EQ(real->GetDeviceIndex(), 0);
    // rfind with position 0 tests for a prefix, so whatever follows in the name is left open.
    EXPECT_EQ(std::string(spy->GetDisplayName()).rfind("Spy: [Device 0] => Invalid stream settings", 0), 0u);
    EXPECT_TRUE(host.Lines().empty());
}

TEST_F(SpyTest, RefusesSpiesItself) {
    fwtest::RecordingSpy other;
    EXPECT_FALSE(spy->IsSpyingSupported());
    EXPECT_FALSE(spy->AddSpy(&other));
    EXPECT_FALSE(spy->RemoveSpy(&other));
}

TEST_F(SpyTest, WritesEveryBufferInOrderAndUnregistersOnStop) {
    Configure(0);
    fwtest::StreamPeer peer(pipe);
    ASSERT_TRUE(spy->Start());
    EXPECT_TRUE(host.HasLine(LOG_SUCCESS, Line("Initialization...OK")));
    EXPECT_EQ(target->adds, 1);
    EXPECT_EQ(spy->GetStatus(), 0);
    EXPECT_EQ(spy->GetActiveLinkCount(), 1);

    target->Report("one", 0, "From socket");
    // The explicit length of 4 keeps the leading zero byte; without it the string would end there
    // and be empty.
    target->Report(std::string("\0two", 4), 1, "From COM port");
    target->Report("three", 0, "");
    // 3, 4 and 5 bytes make 12. Only the data reaches the stream: directions and labels leave no
    // trace in it.
    EXPECT_TRUE(peer.WaitForReceived(std::string("one\0twothree", 12)));
    // What arrives on the Spy's own stream is read and dropped, never echoed.
    peer.Write("noise");

    EXPECT_TRUE(spy->Stop());
    EXPECT_EQ(target->removes, 1);
    EXPECT_EQ(spy->GetStatus(), 3);
    EXPECT_EQ(spy->GetActiveLinkCount(), 0);
    // The Spy is no longer registered, so this must not add to the 12 bytes already received.
    target->Report("after", 0, "");
    EXPECT_EQ(peer.Received(), std::string("one\0twothree", 12));
}

TEST_F(SpyTest, StopUnregistersFromTheDeviceItAttachedTo) {
    Configure(0);
    fwtest::StreamPeer peer(pipe);
    ASSERT_TRUE(spy->Start());
    FakeTarget* other = new FakeTarget();
    other->AddRef();
    // Index 0 now leads to another device. Stop has to use the device it kept from Start, since a
    // new lookup would remove the Spy from the wrong one.
    host.SetDevices({other, spy});
    EXPECT_TRUE(spy->Stop());
    EXPECT_EQ(target->removes, 1) << "the index now names another device";
    target->Report("late", 0, "");
    EXPECT_EQ(peer.Received(), "");
    // Takes the second target off the host's list before the test gives up its reference to it.
    host.SetDevices({target, spy});
    other->Release();
}

TEST_F(SpyTest, ReleasedWhileRunningUnregistersFirst) {
    Configure(0);
    ASSERT_TRUE(spy->Start());
    spy->Release();
    // Keeps TearDown from stopping and releasing the Spy a second time.
    spy = nullptr;
    host.SetDevices({target});
    EXPECT_EQ(target->removes, 1);
    // Were the Spy still registered, this report would go to an object that has been let go.
    target->Report("nobody listens", 0, "");
}

struct AttachCase {
    const char* name;
    int index;
    bool configure;
};

class SpyAttach : public SpyTest, public ::testing::WithParamInterface<AttachCase> {};

// Three ways to have nothing to watch: index -1 when never configured, index 1, which is the Spy
// itself and refuses spies, and index 7, beyond the two devices in the list.
TEST_P(SpyAttach, FailsWithoutASpyableDevice) {
    const AttachCase& c = GetParam();
    if (c.configure)
        Configure(c.index);
    host.asked.clear();
    EXPECT_FALSE(spy->Start());
    // Start asks the host once, with the configured index, and does not try another device.
    EXPECT_EQ(host.asked, std::vector<int>{c.index});
    EXPECT_TRUE(host.HasLine(LOG_ERROR, Line("Attaching failed")));
    EXPECT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(spy->GetActiveLinkCount(), 0);
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Cases, SpyAttach,
                         ::testing::Values(AttachCase{"NeverConfigured", -1, false},
                                           AttachCase{"Itself", 1, true},
                                           AttachCase{"NoSuchDevice", 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpyTest, StreamThatDoesNotOpenRegistersNothing) {
    ASSERT_TRUE(spy->SetSettings("tcp:;0"));
    EXPECT_FALSE(spy->Start());
    EXPECT_TRUE(host.HasLine(LOG_ERROR, Line("Initialization (1)...FAILED")));
    // A stream that fails to open ends Start before the target is asked to add the Spy, so there
    // is no registration to undo.
    EXPECT_EQ(target->adds, 0);
}

// With no device kept from a Start, Stop looks up index 0 and calls RemoveSpy there anyway. The
// counter goes to 1 although no spy was registered, and the call still succeeds without a log
// line.
TEST_F(SpyTest, StopWithoutStartAsksTheHostAndRemovesNothing) {
    Configure(0);
    host.asked.clear();
    EXPECT_TRUE(spy->Stop());
    EXPECT_EQ(host.asked, std::vector<int>{0});
    EXPECT_EQ(target->removes, 1);
    EXPECT_TRUE(host.Lines().empty());
}

TEST_F(SpyTest, SecondStartAndSettingsWhileRunningAreRefused) {
    Configure(0);
    ASSERT_TRUE(spy->Start());
    EXPECT_FALSE(spy->Start());
    // The refused Start must not register again, or each buffer could be written twice.
    EXPECT_EQ(target->adds, 1);
    EXPECT_FALSE(spy->SetSettings("memory:other;0"));
    EXPECT_EQ(spy->GetSettings(), pipe + ";0");
}

// Reads what the Spy's stream gave a collector until its connection ends: true when it did end.
bool ReadUntilClosed(int fd, std::string* data) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return n == 0 || errno == ECONNRESET;
        data->append(buffer, static_cast<size_t>(n));
    }
}

TEST_F(SpyTest, ACollectorThatTakesNothingNeverHoldsTheDeviceAndIsLetGoWithoutAGap) {
    const int port = fwtest::FreeLoopbackPort();
    ASSERT_TRUE(spy->SetSettings(("tcp-listen:127.0.0.1:" + std::to_string(port) + ";0").c_str()));
    ASSERT_TRUE(spy->Start());
    const int stalled = fwtest::ConnectLoopback(port, 4096);
    ASSERT_GE(stalled, 0);

    // Far more than the backlog and the socket buffers hold. A device held by the collector would
    // wait for the stream's whole send time-out of 5 s.
    std::string reported;
    for (int i = 0; i < 64; ++i)
        reported += std::string(64 * 1024, static_cast<char>('a' + i % 26));
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < reported.size(); at += 64 * 1024)
        target->Report(reported.substr(at, 64 * 1024), 1, "From COM port");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    const std::string missing = Line("The collector cannot keep up: data is being missed");
    ASSERT_TRUE(fwtest::WaitUntil([&] { return host.HasLine(LOG_ERROR, missing); }));

    std::string got;
    EXPECT_TRUE(ReadUntilClosed(stalled, &got)) << "the collector was let go";
    ::close(stalled);
    EXPECT_LT(got.size(), reported.size());
    EXPECT_TRUE(reported.compare(0, got.size(), got) == 0) << "what it got has no gap";

    // The stream is opened again; the next collector gets what comes next, and the count missed is told.
    int next = -1;
    ASSERT_TRUE(fwtest::WaitUntil([&] { return (next = fwtest::ConnectLoopback(port)) >= 0; }));
    std::string later;
    size_t laterReported = 0;
    ASSERT_TRUE(fwtest::WaitUntil([&] {
        target->Report("later", 1, "From COM port");
        laterReported += 5;
        char buffer[64];
        const ssize_t n = ::recv(next, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0)
            later.append(buffer, static_cast<size_t>(n));
        return later.size() >= 5;
    }));
    EXPECT_EQ(later.substr(0, 5), "later");
    ::close(next);
    const std::string prefix = Line("The collector keeps up again: ");
    unsigned long long missed = 0;
    int keptUp = 0, startedMissing = 0;
    for (const fwtest::LogLine& line : host.Lines()) {
        startedMissing += line.text == missing ? 1 : 0;
        if (line.level == LOG_SUCCESS && line.text.rfind(prefix, 0) == 0) {
            ++keptUp;
            missed = std::strtoull(line.text.c_str() + prefix.size(), nullptr, 10);
        }
    }
    EXPECT_EQ(startedMissing, 1);
    EXPECT_EQ(keptUp, 1);
    EXPECT_GE(got.size() + missed, reported.size()) << "every byte reported is either collected or counted";
    EXPECT_LE(missed, reported.size() + laterReported);
}

// A Bridge as the watched device: both of its directions reach the Spy's stream.
TEST(SpyOnBridge, RecordsWhatTheBridgeMoves) {
    fwtest::RecordingHost host;
    IPelkDevice* bridge = nullptr;
    IPelkDevice* spy = nullptr;
    GetPluginFactory(&host, 5)->CreateDevice(&bridge);
    GetPluginFactory(&host, 6)->CreateDevice(&spy);
    host.SetDevices({bridge, spy});
    const std::string a = fwtest::UniquePipe("a"), b = fwtest::UniquePipe("b"),
                      out = fwtest::UniquePipe("out");
    ASSERT_TRUE(bridge->SetSettings((a + ";" + b).c_str()));
    ASSERT_TRUE(spy->SetSettings((out + ";0").c_str()));
    fwtest::StreamPeer peerA(a), peerB(b), recorder(out);
    ASSERT_TRUE(bridge->Start());
    ASSERT_TRUE(spy->Start());

    peerA.Write("ping");
    // Port B answers only after the ping has arrived, which is why the recorder expects the two
    // words in this order.
    ASSERT_TRUE(peerB.WaitForReceived("ping"));
    peerB.Write("pong");
    ASSERT_TRUE(peerA.WaitForReceived("pong"));
    EXPECT_TRUE(recorder.WaitForReceived("pingpong"));

    // The Spy stops first, while the Bridge it has to unregister from is still running. The host's
    // list is emptied before both references are given back.
    EXPECT_TRUE(spy->Stop());
    EXPECT_TRUE(bridge->Stop());
    host.SetDevices({});
    spy->Release();
    bridge->Release();
}

} // namespace
