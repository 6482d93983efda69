/*
 * Runs transformer lists through TransformerFactory and compares the results as readable text.
 * Load hex-encodes a plain list and hands it to LoadList, and Describe turns the chain back into
 * type and record strings. A list is a tag, a count and then type and record pairs joined by "@",
 * while a record joins its own fields with ";". The tests therefore check that a separator inside
 * a field cannot shift what follows it, and that malformed lists give a shorter or empty chain.
 */
#include "transformers/HexCodec.h"
#include "transformers/TransformerBinary.h"
#include "transformers/TransformerFactory.h"
#include "transformers/TransformerText.h"

#include <gtest/gtest.h>

namespace {

using Chain = std::vector<std::shared_ptr<ITransformer>>;

// In the text record 0A00 is a newline and its terminating zero in hex, and 00 is an empty string.
const char kTextDefault[] = "text_v001;0;0A00;0;00;00;0;0";
const char kBinaryDefault[] = "bin_v001;0;0;0x0A;;";

// The encoded temporary lives until the call returns, so the pointer stays valid while LoadList
// reads it.
Chain Load(const std::string& list) {
    return TransformerFactory::LoadList(EncodeHexString(list).c_str());
}

// Each transformer as "type:record".
std::vector<std::string> Describe(const Chain& chain) {
    std::vector<std::string> out;
    for (const auto& t : chain) {
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // has a result. A null entry is reported and left out.
        EXPECT_TRUE(t);
        if (t)
            out.push_back(std::to_string(t->GetType()) + ":" + t->SaveSettings());
    }
    return out;
}

// The type numbers are written into saved lists, so renumbering them would make an old list load
// the wrong transformers.
TEST(TransformerFactory, CreateKnowsTwoTypes) {
    EXPECT_EQ(TransformerFactory::Create(1)->GetType(), 1);
    EXPECT_EQ(TransformerFactory::Create(2)->GetType(), 2);
    EXPECT_EQ(TransformerFactory::Create(1)->SaveSettings(), kTextDefault);
    EXPECT_EQ(TransformerFactory::Create(2)->SaveSettings(), kBinaryDefault);
    // Numbers on either side of the known range give a null pointer, not some default transformer.
    EXPECT_FALSE(TransformerFactory::Create(0));
    EXPECT_FALSE(TransformerFactory::Create(3));
    EXPECT_FALSE(TransformerFactory::Create(-1));
}

TEST(TransformerFactory, SaveListWritesTheHexList) {
    // An empty chain still has its tag and count: the hex reads "transformer_factory_001@0" and
    // ends in the terminating zero byte.
    EXPECT_EQ(TransformerFactory::SaveList({}), "7472616E73666F726D65725F666163746F72795F303031403000");
    const Chain chain = {TransformerFactory::Create(1), TransformerFactory::Create(2)};
    const std::string saved = TransformerFactory::SaveList(chain);
    EXPECT_EQ(DecodeHexString(saved.c_str()),
              "transformer_factory_001@2@1@text_v001;0;0A00;0;00;00;0;0@2@bin_v001;0;0;0x0A;;");
    // The outer text is upper-case hex throughout, so no "@" or ";" is visible in it.
    EXPECT_EQ(saved.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(TransformerFactory, ListRoundTripsByteForByte) {
    // The text fields hold a lone byte E9, "(a)" and "[$1]", so a byte above 7F and the regular
    // expression's punctuation must survive unchanged.
    Chain chain =
        Load("transformer_factory_001@3@1@text_v001;1;E900;1;28612900;5B24315D00;1;1@2@bin_v001;1;1;"
             "0x0D 0x0A;41;@1@text_v001;0;0A00;0;00;00;0;0");
    ASSERT_EQ(chain.size(), 3u);
    const std::string saved = TransformerFactory::SaveList(chain);
    const Chain again = TransformerFactory::LoadList(saved.c_str());
    EXPECT_EQ(TransformerFactory::SaveList(again), saved);
    EXPECT_EQ(Describe(again), Describe(chain));
    // Loading builds new objects; the equal descriptions do not come from shared ones.
    EXPECT_NE(again[0].get(), chain[0].get());
    EXPECT_TRUE(again[1]->IsEnabled());
}

// A ";" or "@" typed into any text of any transformer leaves every field and every transformer in place.
TEST(TransformerFactory, TypedSeparatorsKeepEveryTransformerInPlace) {
    auto binary = std::static_pointer_cast<TransformerBinary>(TransformerFactory::Create(2));
    TransformerBinarySettings typed;
    typed.Enabled = true;
    typed.NewLineSeparator_Hex = "0x0D;0x0A";
    typed.Binary_Replace_From_Hex = "41@42";
    typed.Binary_Replace_To_Hex = "@43;";
    binary->ApplySettings(typed);
    auto text = std::static_pointer_cast<TransformerText>(TransformerFactory::Create(1));
    text->ApplySettings(
        {.Enabled = true, .NewLineSeparator = ";@", .Regex_Replace_From = "a;b@", .Regex_Replace_To = "@;"});

    // In the binary record each typed ";" or "@" comes back as a space, so "@43;" is read as " 43
    // " and the field count stays the same.
    const Chain loaded = TransformerFactory::LoadList(
        TransformerFactory::SaveList({binary, text, TransformerFactory::Create(2)}).c_str());
    // The text transformer's texts travel hex-encoded, unchanged.
    EXPECT_EQ(Describe(loaded), (std::vector<std::string>{"2:bin_v001;1;0;0x0D 0x0A;41 42; 43 ",
                                                          "1:text_v001;1;3B4000;0;613B624000;403B00;0;0",
                                                          "2:" + std::string(kBinaryDefault)}));
    ASSERT_EQ(loaded.size(), 3u);
    const auto& readBinary = static_cast<TransformerBinary&>(*loaded[0]).GetSettings();
    // The spaces put in for the separators still divide the hex bytes, so the parsed values are
    // those that were typed.
    EXPECT_EQ(readBinary.SeparatorBytes, (std::vector<uint8_t>{0x0D, 0x0A}));
    EXPECT_EQ(readBinary.ReplaceFromBytes, (std::vector<uint8_t>{0x41, 0x42}));
    EXPECT_EQ(readBinary.ReplaceToBytes, (std::vector<uint8_t>{0x43}));
}

// The name becomes part of the test's name, so it must be unique and alphanumeric. The list is
// plain text before encoding, and the chain is in Describe's form.
struct ListCase {
    const char* name;
    std::string list;
    std::vector<std::string> chain;
};

class LoadListTest : public testing::TestWithParam<ListCase> {};

TEST_P(LoadListTest, ReadsTheChain) {
    EXPECT_EQ(Describe(Load(GetParam().list)), GetParam().chain);
}

const std::string kText = std::string("1:") + kTextDefault;
const std::string kBinary = std::string("2:") + kBinaryDefault;

// The count is an upper bound on the pairs read. An unknown type uses up its pair without adding
// an entry: 7@x, 1@x and 0@y under a count of 3 leave one text transformer. A record that is
// missing or does not load keeps its transformer, with default settings.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadListTest,
    testing::Values(
        ListCase{"EmptyText", "", {}}, ListCase{"TagOnly", "transformer_factory_001", {}},
        ListCase{"WrongVersion", "transformer_factory_002@1@1@x", {}},
        ListCase{"WrongTag", "transformer_list_001@1@1@x", {}},
        ListCase{"CountZeroIgnoresPairs", "transformer_factory_001@0@1@x", {}},
        ListCase{"CountNegative", "transformer_factory_001@-1@1@x", {}},
        ListCase{"CountLargerThanPairs", "transformer_factory_001@3@2@bin_v001;0;0;0x0A;;", {kBinary}},
        ListCase{"ExtraPairsIgnored", "transformer_factory_001@1@2@x@1@x", {kBinary}},
        ListCase{"UnknownTypeSkipped", "transformer_factory_001@3@7@x@1@x@0@y", {kText}},
        ListCase{"RecordMissingGivesDefaults", "transformer_factory_001@2@1@x@2", {kText, kBinary}},
        ListCase{"BadRecordGivesDefaults",
                 "transformer_factory_001@2@1@text_v002;1;0A00;0;00;00;0;1@2@bin_v001;1",
                 {kText, kBinary}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(TransformerFactory, HexThatDoesNotParseGivesTheEmptyChain) {
    // This one is valid hex, but it decodes to a single zero byte and so to an empty text without
    // the tag.
    EXPECT_TRUE(TransformerFactory::LoadList("00").empty());
    EXPECT_TRUE(TransformerFactory::LoadList("").empty());
    EXPECT_TRUE(TransformerFactory::LoadList(nullptr).empty());
    EXPECT_TRUE(TransformerFactory::LoadList("zz").empty());
    // Seven digits leave half a byte at the end, though they begin like the real tag.
    EXPECT_TRUE(TransformerFactory::LoadList("7472616").empty());
}

} // namespace
