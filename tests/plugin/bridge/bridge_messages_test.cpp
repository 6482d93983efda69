#include "plugin/PluginEntry.h"
#include "plugin/devices/Bridge/CBridge.h"
#include "plugin/bridge/StreamTestPeer.h"
#include "support/RecordingHost.h"
#include "transformers/TransformerBinary.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A stream that answers a set available count and records what is asked of it.
class ScriptedStream : public IDataStream {
public:
    void AddRef() override {}
    void Release() override {}
    const char* GetName() override { return "scripted"; }
    int Reserved5() override { return 0; }
    int Reserved6() override { return 0; }
    int Reserved7() override { return 0; }
    int Reserved8() override { return 0; }
    int Reserved9() override { return 0; }
    int Reserved10() override { return 0; }
    void SetIntProperty(const char*, int) override {}
    void SetStringProperty(const char*, const char*) override {}
    void SetMessageCatcher(LumicUtilities::IDataStreamMessageCatcher*) override {}
    uint64_t GetBytesSent() override { return 0; }
    uint64_t GetBytesReceived() override { return 0; }
    int Reserved16() override { return 0; }
    int Reserved17() override { return 0; }
    int GetAvailable() override {
        ++availableCalls;
        return available;
    }
    // Hands out at most what `held` holds, however many bytes were announced.
    int Read(void* buffer, int count) override {
        reads.push_back(count);
        const int n = std::min(count, static_cast<int>(held.size()));
        if (n > 0)
            std::memcpy(buffer, held.data(), static_cast<size_t>(n));
        return n;
    }
    int Reserved20() override { return 0; }
    int Reserved21() override { return 0; }
    void HandleMessage4() override { ++message4Calls; }
    bool IsOpen() override { return true; }
    int Reserved24() override { return 0; }
    int Reserved25() override { return 0; }
    void Poll() override {}
    bool Open() override { return true; }
    int Write(const void*, int) override { return 0; }
    void Close() override {}

    int available = 0;
    int availableCalls = 0;
    int message4Calls = 0;
    std::vector<int> reads;
    std::string held;
};

// A source that is neither of the Bridge's streams counts as its second one: what it holds goes to
// the first stream, whose peer the test holds.
class BridgeMessages : public ::testing::Test {
protected:
    void SetUp() override {
        GetPluginFactory(&host, 5)->CreateDevice(&device);
        // This is a second view of the same device, not a reference of its own, so TearDown
        // releases only device.
        bridge = dynamic_cast<CBridge*>(device);
        ASSERT_NE(bridge, nullptr);
        device->AddSpy(&spy);
    }
    void TearDown() override {
        device->RemoveSpy(&spy);
        device->Release();
    }
    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    CBridge* bridge = nullptr;
    fwtest::RecordingSpy spy;
    ScriptedStream source;
};

TEST_F(BridgeMessages, MessageFourIsHandedBackAndOthersIgnored) {
    bridge->OnMessage(4, &source, 0, 0);
    EXPECT_EQ(source.message4Calls, 1);
    // These are numbers other than 3 and 4; the counters below show that none of them touches the
    // source.
    for (int message : {0, 1, 2, 5, -3})
        bridge->OnMessage(message, &source, 7, 8);
    // A data message without a source has to be dropped before anything is asked of it.
    bridge->OnMessage(3, nullptr, 0, 0);
    EXPECT_EQ(source.message4Calls, 1);
    EXPECT_EQ(source.availableCalls, 0);
    EXPECT_TRUE(source.reads.empty());
}

TEST_F(BridgeMessages, NegativeAvailableReadsNothing) {
    source.available = -5;
    bridge->OnMessage(3, &source, 0, 0);
    // The bridge asks once, sees -5 and stops before the read, the spies and the chain.
    EXPECT_EQ(source.availableCalls, 1);
    EXPECT_TRUE(source.reads.empty());
    EXPECT_TRUE(spy.Calls().empty());
}

TEST_F(BridgeMessages, NothingAvailableTellsNoSpyButRunsTheChain) {
    // A binary transformer that holds back up to the last separator hands on what it holds on any call.
    auto held = std::make_shared<TransformerBinary>();
    TransformerBinarySettings settings;
    settings.Enabled = true;
    settings.WaitForNewLine = true;
    held->ApplySettings(settings);
    const std::string pipe = fwtest::UniquePipe("messages");
    BridgeEndpointConfig first, second;
    first.StreamSettings = pipe;
    second.StreamSettings = fwtest::UniquePipe("unused");
    // The chain sits on the second endpoint because the scripted source is treated as that side.
    second.Transformers = {held};
    ASSERT_TRUE(device->SetSettings((first.ToString() + ";" + second.ToString()).c_str()));
    // This peer is the far end of the first stream, where data from the second side comes out.
    fwtest::StreamPeer peer(pipe);
    ASSERT_TRUE(device->Start());

    source.available = 0;
    bridge->OnMessage(3, &source, 0, 0);
    // Unlike a negative count, zero does go on to a read, of size 0.
    EXPECT_EQ(source.reads, std::vector<int>{0});
    EXPECT_TRUE(spy.Calls().empty());
    // Fed earlier, the transformer hands its complete line on when the chain runs over nothing.
    const auto loaded = bridge->GetEndpoint2().Transformers.at(0);
    // The newline completes "ab\n", which the next run hands on; "c" has no separator after it and
    // stays behind.
    ASSERT_TRUE(loaded->PutData({'a', 'b', '\n', 'c'}));
    bridge->OnMessage(3, &source, 0, 0);
    EXPECT_TRUE(peer.WaitForReceived("ab\n"));
    EXPECT_TRUE(spy.Calls().empty());
}

TEST_F(BridgeMessages, AReadThatComesBackShortForwardsOnlyWhatItRead) {
    const std::string pipe = fwtest::UniquePipe("short");
    BridgeEndpointConfig first, second;
    first.StreamSettings = pipe;
    second.StreamSettings = fwtest::UniquePipe("unused");
    ASSERT_TRUE(device->SetSettings((first.ToString() + ";" + second.ToString()).c_str()));
    fwtest::StreamPeer peer(pipe);
    ASSERT_TRUE(device->Start());

    // Ten bytes announced, four left when the read came: the peer reset between the two calls.
    source.available = 10;
    source.held = "abcd";
    bridge->OnMessage(3, &source, 0, 0);
    EXPECT_EQ(source.reads, std::vector<int>{10});
    EXPECT_TRUE(peer.WaitForReceived("abcd"));
    const std::vector<fwtest::SpyCall> calls = spy.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, "abcd");
    source.held.clear();
    bridge->OnMessage(3, &source, 0, 0);
    EXPECT_EQ(spy.Calls().size(), 1u);
    EXPECT_EQ(peer.Received(), "abcd");
    device->Stop();
}

} // namespace
