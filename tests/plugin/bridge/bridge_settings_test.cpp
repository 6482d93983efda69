/*
 * Checks how the Bridge reads and writes its settings text, at two levels. The record of one
 * endpoint has four comma-separated fields (tag, stream settings, read-only flag, transformer
 * list) and also an older untagged form; a table of cases feeds such texts to a config that
 * already holds values, which shows what is replaced and what stays. The device text joins two
 * records with a semicolon, and the BridgeSettings fixture passes it through SetSettings, then
 * looks at both endpoints, the stored text and the display name. Nothing here starts the device.
 */
#include "plugin/PluginEntry.h"
#include "plugin/devices/Bridge/BridgeEndpointConfig.h"
#include "plugin/devices/Bridge/CBridge.h"
#include "support/RecordingHost.h"
#include "transformers/TransformerBinary.h"
#include "transformers/TransformerFactory.h"

#include <gtest/gtest.h>

namespace {

using Chain = std::vector<std::shared_ptr<ITransformer>>;

std::string ListOf(const Chain& chain) {
    return TransformerFactory::SaveList(chain);
}

// Type 1 is the text transformer and type 2 the binary one, so Types answers {1, 2} for this
// chain. Chains are compared by type because reading a list makes new objects.
Chain TextThenBinary() {
    return {TransformerFactory::Create(1), TransformerFactory::Create(2)};
}

// Each transformer's type, in chain order.
std::vector<int> Types(const Chain& chain) {
    std::vector<int> types;
    for (const auto& t : chain)
        types.push_back(t->GetType());
    return types;
}

// FromString gets text; the last three fields are the endpoint's state afterwards, which is
// checked for refused texts too.
struct RecordCase {
    const char* name;
    std::string text;
    bool accepted;
    std::string streamSettings;
    bool readOnly;
    std::vector<int> types;
};

// Every case starts from the record "old" read-only with a text then a binary transformer.
class EndpointRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(EndpointRecord, ReadsTheRecordOrItsOlderForm) {
    const RecordCase& c = GetParam();
    BridgeEndpointConfig endpoint;
    // All three start values differ from those of a fresh config (empty, writable, no
    // transformers), so a value that was left alone can be told from one that was reset.
    endpoint.StreamSettings = "old";
    endpoint.ReadOnly = true;
    endpoint.Transformers = TextThenBinary();
    EXPECT_EQ(endpoint.FromString(c.text.c_str()), c.accepted);
    EXPECT_EQ(endpoint.StreamSettings, c.streamSettings);
    EXPECT_EQ(endpoint.ReadOnly, c.readOnly);
    EXPECT_EQ(Types(endpoint.Transformers), c.types);
}

// Taken from SaveList rather than spelled out, so the cases do not depend on how the list is
// written.
const std::string kBinaryOnly = ListOf({TransformerFactory::Create(2)});
const std::string kEmptyList = ListOf({});

// A tagged 001 record needs exactly four fields, so the comma in "tcp:a,b" makes five and the text
// is refused before anything changes. The older form is cut at commas as well but is lenient:
// "memory:a,0,extra" uses two fields and ignores the third, "yes" reads as not 1 and so as
// writable, and a missing flag leaves ReadOnly as it was. The older form carries no list, so the
// chain {1, 2} stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointRecord,
    ::testing::Values(
        RecordCase{"Version1", "bridge_001,memory:a,0," + kBinaryOnly, true, "memory:a", false, {2}},
        RecordCase{"Version1ReadOnly", "bridge_001,memory:a,1," + kEmptyList, true, "memory:a", true, {}},
        RecordCase{"ReadOnlyOnlyWhenOne", "bridge_001,memory:a,2," + kEmptyList, true, "memory:a", false, {}},
        RecordCase{"BadListGivesNoTransformers", "bridge_001,memory:a,1,zz", true, "memory:a", true, {}},
        RecordCase{
            "EveryTagRemoved", "bridge_bridge_001,memory:a,0," + kEmptyList, true, "memory:a", false, {}},
        RecordCase{
            "OtherVersionChangesNothing", "bridge_002,memory:a,0," + kEmptyList, true, "old", true, {1, 2}},
        RecordCase{"OtherVersionAnyShape", "bridge_x", true, "old", true, {1, 2}},
        RecordCase{"ThreeFieldsRejected", "bridge_001,memory:a,0", false, "old", true, {1, 2}},
        RecordCase{"FiveFieldsRejected", "bridge_001,tcp:a,b,0," + kEmptyList, false, "old", true, {1, 2}},
        RecordCase{"OlderFormBare", "memory:a", true, "memory:a", true, {1, 2}},
        RecordCase{"OlderFormReadOnly", "memory:a,1", true, "memory:a", true, {1, 2}},
        RecordCase{"OlderFormWritable", "memory:a,0,extra", true, "memory:a", false, {1, 2}},
        RecordCase{"OlderFormNotANumber", "memory:a,yes", true, "memory:a", false, {1, 2}},
        RecordCase{"OlderFormCommaCutsSettings", "tcp:a,b", true, "tcp:a", false, {1, 2}},
        RecordCase{"TagNotAtTheStart", "xbridge_001,memory:a,0,00", true, "xbridge_001", false, {1, 2}},
        RecordCase{"Empty", "", true, "", true, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndpointRecordText, WritesTheTaggedFormAndReadsItBack) {
    BridgeEndpointConfig endpoint;
    endpoint.StreamSettings = "memory:a";
    endpoint.ReadOnly = true;
    endpoint.Transformers = TextThenBinary();
    const std::string text = endpoint.ToString();
    EXPECT_EQ(text, "bridge_001,memory:a,1," + ListOf(endpoint.Transformers));

    // A fresh config is writable and has no transformers, so the values checked below can only
    // come from the text.
    BridgeEndpointConfig back;
    ASSERT_TRUE(back.FromString(text.c_str()));
    EXPECT_EQ(back.StreamSettings, "memory:a");
    EXPECT_TRUE(back.ReadOnly);
    EXPECT_EQ(Types(back.Transformers), (std::vector<int>{1, 2}));
    EXPECT_NE(back.Transformers[0].get(), endpoint.Transformers[0].get())
        << "the list makes new transformers";
    EXPECT_EQ(BridgeEndpointConfig().ToString(), "bridge_001,,0," + kEmptyList);
}

// Null behaves like the "Empty" case above: an older form with one empty field, which succeeds and
// clears the stream settings instead of keeping "old".
TEST(EndpointRecordText, NullTextReadsAsEmpty) {
    BridgeEndpointConfig endpoint;
    endpoint.StreamSettings = "old";
    EXPECT_TRUE(endpoint.FromString(nullptr));
    EXPECT_EQ(endpoint.StreamSettings, "");
}

class BridgeSettings : public ::testing::Test {
protected:
    void SetUp() override {
        GetPluginFactory(&host, 5)->CreateDevice(&device);
        // The tests read the endpoints through the concrete class; if index 5 made some other
        // device, the cast would give null and stop the test here.
        bridge = dynamic_cast<CBridge*>(device);
        ASSERT_NE(bridge, nullptr);
    }
    void TearDown() override { device->Release(); }

    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    CBridge* bridge = nullptr;
};

TEST_F(BridgeSettings, NeedsExactlyTwoFields) {
    // Splitting keeps empty fields, so "" counts as one field and ";;" as three. It is the count
    // that is refused, not the emptiness: ";memory:c" is accepted further down.
    for (const char* text : {"", "memory:a", "memory:a;memory:b;memory:c", ";;"}) {
        EXPECT_FALSE(device->SetSettings(text)) << text;
        EXPECT_STREQ(device->GetSettings(), "");
        EXPECT_STREQ(device->GetDisplayName(), "");
    }
    EXPECT_FALSE(device->SetSettings(nullptr));
    EXPECT_TRUE(host.Lines().empty()) << "a refused text is not logged";
}

TEST_F(BridgeSettings, AcceptedTextNamesBothStreams) {
    const std::string text = "bridge_001,memory:a,1," + kBinaryOnly + ";memory:b";
    ASSERT_TRUE(device->SetSettings(text.c_str()));
    // The text is stored as given: the second record keeps its bare older form and is not
    // rewritten with a tag.
    EXPECT_EQ(device->GetSettings(), text);
    EXPECT_STREQ(device->GetDisplayName(), "Bridge: Memory a <=> Memory b");
    EXPECT_EQ(bridge->GetEndpoint1().StreamSettings, "memory:a");
    EXPECT_TRUE(bridge->GetEndpoint1().ReadOnly);
    EXPECT_EQ(Types(bridge->GetEndpoint1().Transformers), (std::vector<int>{2}));
    EXPECT_EQ(bridge->GetEndpoint2().StreamSettings, "memory:b");
    EXPECT_FALSE(bridge->GetEndpoint2().ReadOnly);
    EXPECT_EQ(device->GetStatus(), 3) << "streams are opened by Start, not here";
    EXPECT_EQ(device->GetActiveLinkCount(), 0);
}

TEST_F(BridgeSettings, EmptyFirstFieldKeepsReadOnlyAndChain) {
    ASSERT_TRUE(device->SetSettings(("bridge_001,memory:a,1," + kBinaryOnly + ";memory:b").c_str()));
    // The empty first field is an older form without flag or list, so it replaces just the stream
    // settings. The call still succeeds, and the unusable stream shows in the display name.
    ASSERT_TRUE(device->SetSettings(";memory:c"));
    EXPECT_EQ(bridge->GetEndpoint1().StreamSettings, "");
    EXPECT_TRUE(bridge->GetEndpoint1().ReadOnly);
    EXPECT_EQ(Types(bridge->GetEndpoint1().Transformers), (std::vector<int>{2}));
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // that leaves the rest of the message open.
    EXPECT_EQ(std::string(device->GetDisplayName()).rfind("Bridge: Invalid stream settings", 0), 0u);
}

TEST_F(BridgeSettings, OtherVersionKeepsTheEndpointAndStillRebuildsStreams) {
    ASSERT_TRUE(device->SetSettings("memory:a;memory:b"));
    // The 002 record counts as accepted but is not applied: its ",1," does not make endpoint 1
    // read-only, and reading goes on to the second record, which does take effect.
    ASSERT_TRUE(device->SetSettings("bridge_002,memory:z,1,00;memory:c"));
    EXPECT_EQ(bridge->GetEndpoint1().StreamSettings, "memory:a");
    EXPECT_FALSE(bridge->GetEndpoint1().ReadOnly);
    EXPECT_STREQ(device->GetDisplayName(), "Bridge: Memory a <=> Memory c");
}

TEST_F(BridgeSettings, RejectedSecondRecordKeepsWhatTheFirstRead) {
    ASSERT_TRUE(device->SetSettings("memory:a;memory:b"));
    // Records are read in order, straight into the endpoints. The second has three fields where a
    // tagged one needs four, so the call fails when endpoint 1 has already changed; the stored
    // text and display name are replaced only when both records are accepted.
    EXPECT_FALSE(device->SetSettings("memory:x,1;bridge_001,memory:y,0"));
    EXPECT_EQ(bridge->GetEndpoint1().StreamSettings, "memory:x");
    EXPECT_TRUE(bridge->GetEndpoint1().ReadOnly);
    EXPECT_EQ(bridge->GetEndpoint2().StreamSettings, "memory:b");
    EXPECT_STREQ(device->GetSettings(), "memory:a;memory:b");
    EXPECT_STREQ(device->GetDisplayName(), "Bridge: Memory a <=> Memory b");
}

// Separators of the record (",") and of the device settings (";"), and the list's "@", typed into a
// transformer's rows leave both endpoints and every transformer in place.
TEST_F(BridgeSettings, TypedSeparatorsInTransformersKeepBothEndpoints) {
    auto typed = std::static_pointer_cast<TransformerBinary>(TransformerFactory::Create(2));
    TransformerBinarySettings settings;
    settings.NewLineSeparator_Hex = "0D,0A;";
    settings.Binary_Replace_From_Hex = "@41";
    typed->ApplySettings(settings);
    BridgeEndpointConfig first;
    first.StreamSettings = "memory:a";
    // The typed transformer comes first in one chain and last in the other, so its separators are
    // tried both before and after a neighbouring list entry.
    first.Transformers = {typed, TransformerFactory::Create(1)};
    BridgeEndpointConfig second;
    second.StreamSettings = "memory:b";
    second.ReadOnly = true;
    second.Transformers = {TransformerFactory::Create(1), typed};

    ASSERT_TRUE(device->SetSettings((first.ToString() + ";" + second.ToString()).c_str()));
    EXPECT_EQ(bridge->GetEndpoint1().StreamSettings, "memory:a");
    EXPECT_FALSE(bridge->GetEndpoint1().ReadOnly);
    EXPECT_EQ(Types(bridge->GetEndpoint1().Transformers), (std::vector<int>{2, 1}));
    EXPECT_EQ(bridge->GetEndpoint2().StreamSettings, "memory:b");
    EXPECT_TRUE(bridge->GetEndpoint2().ReadOnly);
    // An ASSERT, because the index 1 used below needs a second transformer to be there.
    ASSERT_EQ(Types(bridge->GetEndpoint2().Transformers), (std::vector<int>{1, 2}));
    // Shows where the typed characters went: the semicolon of "0D,0A;" and the at sign of "@41"
    // each became a space, while the comma came through as typed.
    EXPECT_EQ(bridge->GetEndpoint2().Transformers[1]->SaveSettings(), "bin_v001;0;0;0D,0A ; 41;");
}

} // namespace
