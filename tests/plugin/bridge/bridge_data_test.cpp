/*
 * Runs a Bridge device, made through the plugin factory, between two in-process pipes whose far
 * ends the test holds. A chunk read from one pipe is shown to the spies, passed through the chain
 * of the endpoint it came from and written to the other pipe, unless that one is read-only. Tests
 * configure the device, open the peers, then start it. Streams deliver on their own threads, so
 * results are waited for, and the recording host collects the log lines.
 */
#include "plugin/PluginEntry.h"
#include "plugin/devices/Bridge/CBridge.h"
#include "plugin/bridge/StreamTestPeer.h"
#include "support/RecordingHost.h"
#include "transformers/TransformerBinary.h"
#include "transformers/TransformerFactory.h"
#include "transformers/TransformerText.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Chain = std::vector<std::shared_ptr<ITransformer>>;

// With lines set, the transformer keeps back text after the last line end until a later chunk
// completes it.
std::shared_ptr<ITransformer> TextReplace(const std::string& from, const std::string& to, bool enabled = true,
                                          bool lines = false) {
    auto text = std::make_shared<TransformerText>();
    TransformerTextSettings settings;
    settings.Enabled = enabled;
    settings.WaitForNewLine = lines;
    settings.Regex_Replace_From = from;
    settings.Regex_Replace_To = to;
    text->ApplySettings(settings);
    return text;
}

// Both patterns are hex byte pairs: "62" to "63 63" turns each "b" into "cc".
std::shared_ptr<ITransformer> BinaryReplace(const std::string& fromHex, const std::string& toHex,
                                            bool enabled = true) {
    auto binary = std::make_shared<TransformerBinary>();
    TransformerBinarySettings settings;
    settings.Enabled = enabled;
    settings.Binary_Replace_From_Hex = fromHex;
    settings.Binary_Replace_To_Hex = toHex;
    binary->ApplySettings(settings);
    return binary;
}

// The chain reaches the device as text inside the settings, not as these objects. A test that
// wants the transformer actually in use has to fetch it from the bridge's endpoint.
std::string Record(const std::string& stream, bool readOnly, const Chain& chain = {}) {
    BridgeEndpointConfig endpoint;
    endpoint.StreamSettings = stream;
    endpoint.ReadOnly = readOnly;
    endpoint.Transformers = chain;
    return endpoint.ToString();
}

// A Bridge between two in-process pipes, with the test's own end on each.
class BridgeData : public ::testing::Test {
protected:
    void SetUp() override {
        GetPluginFactory(&host, 5)->CreateDevice(&device);
        pipe1 = fwtest::UniquePipe("bridge1");
        pipe2 = fwtest::UniquePipe("bridge2");
    }
    // The null check serves a test that has released the device itself. Stop may come here a
    // second time, or for a device that did not start.
    void TearDown() override {
        if (device) {
            device->Stop();
            device->Release();
        }
    }
    // Each side may be a bare stream name or a full record from Record. A failed ASSERT leaves
    // only this helper, not the calling test.
    void Configure(const std::string& first, const std::string& second) {
        ASSERT_TRUE(device->SetSettings((first + ";" + second).c_str()));
    }
    // The peers open first, so both pipes have their far end in place when the device starts.
    void StartWithPeers() {
        peer1 = std::make_unique<fwtest::StreamPeer>(pipe1);
        peer2 = std::make_unique<fwtest::StreamPeer>(pipe2);
        ASSERT_TRUE(device->Start());
    }
    std::string Ok() const { return std::string("[") + device->GetDisplayName() + "] Initialization...OK"; }

    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    std::string pipe1, pipe2;
    std::unique_ptr<fwtest::StreamPeer> peer1, peer2;
};

TEST_F(BridgeData, PassesDataBothWaysUnchangedAndLogsTheStart) {
    Configure(pipe1, pipe2);
    StartWithPeers();
    EXPECT_TRUE(host.HasLine(LOG_SUCCESS, Ok()));
    // Status 0 with two links is the running state; after Stop the same calls give 3 and 0.
    EXPECT_EQ(device->GetStatus(), 0);
    EXPECT_EQ(device->GetActiveLinkCount(), 2);

    // The explicit length keeps the embedded zero, which would otherwise end the string after "a".
    std::string binary("a\0b\xff", 4);
    peer1->Write(binary);
    EXPECT_TRUE(peer2->WaitForReceived(binary));
    peer2->Write("back");
    EXPECT_TRUE(peer1->WaitForReceived("back"));

    EXPECT_TRUE(device->Stop());
    EXPECT_EQ(device->GetActiveLinkCount(), 0);
    EXPECT_EQ(device->GetStatus(), 3);
    // Stopped streams can be started again.
    ASSERT_TRUE(device->Start());
    peer1->Write("again");
    // Received accumulates over the peer's whole life, so the bytes from before the restart are
    // still in front.
    EXPECT_TRUE(peer2->WaitForReceived(binary + "again"));
}

TEST_F(BridgeData, EachSideRunsItsOwnChainInListOrder) {
    // Text first: "a" becomes "b", which the binary transformer then doubles as "cc".
    Configure(Record(pipe1, false, {TextReplace("a", "b"), BinaryReplace("62", "63 63")}),
              Record(pipe2, false, {TextReplace("x", "y", false), BinaryReplace("78", "7A", false)}));
    StartWithPeers();
    // "xa" becomes "xb" and then "xcc". In the reverse order the binary step would find no "b" and
    // the result would be "xb".
    peer1->Write("xa");
    EXPECT_TRUE(peer2->WaitForReceived("xcc"));
    peer2->Write("xa");
    EXPECT_TRUE(peer1->WaitForReceived("xa")) << "disabled transformers pass the chunk unchanged";
}

TEST_F(BridgeData, BufferingTransformerHoldsTheChunkBack) {
    Configure(Record(pipe1, false, {TextReplace("", "", true, true)}), Record(pipe2, false));
    StartWithPeers();
    // "ab" has no line end and is held. "c\nd" completes "abc\n" and leaves "d" behind, which the
    // lone "\n" below releases as "d\n".
    peer1->Write("ab");
    peer1->Write("c\nd");
    EXPECT_TRUE(peer2->WaitForReceived("abc\n"));
    peer1->Write("\n");
    EXPECT_TRUE(peer2->WaitForReceived("abc\nd\n"));
}

TEST_F(BridgeData, ReadOnlyDestinationGetsNothingAndItsChainDoesNotRun) {
    Configure(Record(pipe1, false, {TextReplace("", "", true, true)}), Record(pipe2, true));
    CBridge* bridge = dynamic_cast<CBridge*>(device);
    fwtest::RecordingSpy spy;
    device->AddSpy(&spy);
    StartWithPeers();
    peer1->Write("abc");
    // The spy's record proves that the Bridge has read the chunk. Without this wait, an empty peer
    // 2 could just mean that nothing had been handled yet.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return spy.Calls().size() == 1; }));
    peer2->Write("up");
    EXPECT_TRUE(peer1->WaitForReceived("up")) << "the other way still flows";
    EXPECT_EQ(peer2->Received(), "");
    device->Stop();
    device->RemoveSpy(&spy);

    // Had the chain run, the line transformer would still hold "abc".
    auto transformer = bridge->GetEndpoint1().Transformers.at(0);
    // The device is stopped by now, so the test has the transformer to itself. A held "abc" would
    // come out as "abc\n" instead of "\n".
    ASSERT_TRUE(transformer->PutData({'\n'}));
    std::vector<char> out;
    ASSERT_TRUE(transformer->GetData(out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "\n");
}

TEST_F(BridgeData, SpiesSeeEachChunkBeforeItsChain) {
    Configure(Record(pipe1, false, {TextReplace("a", "b")}), Record(pipe2, false, {TextReplace("q", "r")}));
    fwtest::RecordingSpy spy;
    device->AddSpy(&spy);
    StartWithPeers();
    peer1->Write("aaa");
    // Waiting for each result before the next write fixes the order of the two spy records, which
    // the index checks below rely on.
    ASSERT_TRUE(peer2->WaitForReceived("bbb"));
    peer2->Write("qq");
    ASSERT_TRUE(peer1->WaitForReceived("rr"));
    device->Stop();
    // The spy is a local that dies before TearDown releases the device, so it is taken off here.
    EXPECT_TRUE(device->RemoveSpy(&spy));

    const auto calls = spy.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].device, device);
    EXPECT_EQ(calls[0].data, "aaa");
    EXPECT_EQ(calls[0].direction, 1);
    EXPECT_EQ(calls[0].reserved, 0);
    EXPECT_EQ(calls[0].label, "Unprocessed data from device 0");
    EXPECT_EQ(calls[1].data, "qq");
    EXPECT_EQ(calls[1].direction, 0);
    EXPECT_EQ(calls[1].label, "Unprocessed data from device 1");
}

TEST_F(BridgeData, ChunkThatThrowsIsDroppedAndTheDeviceGoesOn) {
    // A pattern that does not compile throws out of the transformer on every chunk.
    Configure(Record(pipe1, false, {TextReplace("(", "x")}), Record(pipe2, false));
    StartWithPeers();
    peer1->Write("lost");
    peer2->Write("kept");
    EXPECT_TRUE(peer1->WaitForReceived("kept"));
    peer2->Write(" too");
    EXPECT_TRUE(peer1->WaitForReceived("kept too"));
    // Each stream delivers on its own thread: the lost chunk's message need not come first.
    EXPECT_TRUE(fwtest::WaitUntil([&] {
        return host.HasLineContaining("[" + std::string(device->GetDisplayName()) + "] Unexpected error: ");
    }));
    // Checked only after the error has been logged, when the chunk's fate is settled; earlier, an
    // empty peer would prove little.
    EXPECT_EQ(peer2->Received(), "");
}

// An empty first or second stands for the fixture's own working pipe. With configure false neither
// is used and the device starts without settings.
struct FailedStart {
    const char* name;
    bool configure;
    const char* first;
    const char* second;
    const char* line;
};

// BridgeData already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BridgeFailedStart : public BridgeData, public ::testing::WithParamInterface<FailedStart> {};

TEST_P(BridgeFailedStart, LogsWhichStreamFailedAndLeavesNothingOpen) {
    const FailedStart& c = GetParam();
    if (c.configure)
        Configure(*c.first ? c.first : pipe1, *c.second ? c.second : pipe2);
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.HasLine(LOG_ERROR, std::string("[") + device->GetDisplayName() + "] " + c.line))
        << c.line;
    // Exactly one line means that no success is logged beside the failure. In the SecondStream
    // case the first stream is a good pipe, so the link count below also checks that it does not
    // stay open.
    EXPECT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(device->GetActiveLinkCount(), 0);
    EXPECT_TRUE(device->Stop());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeFailedStart,
    ::testing::Values(FailedStart{"NeverConfigured", false, "", "", "Initialization (1)...FAILED"},
                      FailedStart{"FirstStream", true, "nowhere:1", "", "Initialization (1)...FAILED"},
                      FailedStart{"SecondStream", true, "", "tcp:", "Initialization (2)...FAILED"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeData, SecondStartAndSettingsWhileRunningAreRefused) {
    Configure(pipe1, pipe2);
    StartWithPeers();
    // Drops the line logged by the successful start, so that the emptiness check covers the
    // refused one alone.
    host.ClearLines();
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.Lines().empty());
    const std::string before = device->GetSettings();
    // The swapped pipes are valid settings that differ from the current ones, so a change that
    // slipped through would show in GetSettings and in the routing of "still".
    EXPECT_FALSE(device->SetSettings((pipe2 + ";" + pipe1).c_str()));
    EXPECT_EQ(device->GetSettings(), before);
    EXPECT_TRUE(host.HasLineContaining("cannot change while the device runs"));
    peer1->Write("still");
    EXPECT_TRUE(peer2->WaitForReceived("still"));
}

TEST_F(BridgeData, ReleasedWhileDataFlowsStopsFirst) {
    Configure(pipe1, pipe2);
    fwtest::RecordingSpy spy;
    device->AddSpy(&spy);
    StartWithPeers();
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        while (writing)
            peer1->Write("x");
    });
    // Three recorded chunks show that data is really flowing when the release comes.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return spy.Calls().size() >= 3; }));
    device->Release();
    // Keeps TearDown from stopping and releasing the device again.
    device = nullptr;
    // Counted while the writer is still sending, so a chunk handled after the release would raise
    // the number before the final check.
    const size_t told = spy.Calls().size();
    writing = false;
    writer.join();
    EXPECT_EQ(spy.Calls().size(), told) << "nothing is handled once the device is gone";
}

// One side's write waits on a peer that reads nothing; what the other side sends still crosses.
TEST_F(BridgeData, ADestinationThatTakesNothingHoldsUpOnlyItsOwnDirection) {
    Configure(pipe1, pipe2);
    fwtest::RecordingSpy spy;
    device->AddSpy(&spy);
    StartWithPeers();
    // Three MiB, well above the one MiB that has to be forwarded before the other direction is
    // tried. The write gets its own thread because it can block as well.
    const std::string flood(3 << 20, 'f');
    std::thread flooding([&] { peer1->Write(flood); });
    // Past what pipe 2 holds: the Bridge's write of the next chunk waits for peer 2, which never reads.
    auto forwarded = [&] {
        size_t bytes = 0;
        // Spies are told before the write, so the sum includes the chunk whose write is stuck.
        for (const fwtest::SpyCall& call : spy.Calls())
            bytes += call.direction == 1 ? call.data.size() : 0;
        return bytes;
    };
    ASSERT_TRUE(fwtest::WaitUntil([&] { return forwarded() > (1u << 20); }));
    peer2->Write("back");
    // Well within the send time-out that would free a device whose one thread waited in that write.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return peer1->Received() == "back"; }, std::chrono::seconds(4)));
    // Stop comes before the join, since the flooding write may itself be waiting for the Bridge to
    // make room in pipe 1.
    device->Stop();
    flooding.join();
}

TEST_F(BridgeData, NullHostIsNeverCalled) {
    Configure(pipe1, "tcp:");
    // Replaces the host after the device was made with a real one. The start fails on its second
    // stream, which would normally log a line, so an empty record shows that the old host is no
    // longer used.
    GetPluginFactory(nullptr, 5);
    EXPECT_FALSE(device->Start());
    GetPluginFactory(&host, 5);
    EXPECT_TRUE(host.Lines().empty());
}

} // namespace
