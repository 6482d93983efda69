/*
 * Checks the binary transformer from two sides: the bytes that pass through PutData and GetData,
 * and the settings record that LoadSettings and SaveSettings exchange. The stream tests set hex
 * texts through Apply, then push chunks with Feed and compare what is handed on at once with what
 * is held back for a separator. Two of them run a simple rescanning model beside the transformer
 * and compare after each chunk. The record tests are mostly tables of a text and the form it is
 * saved in.
 */
#include "transformers/TransformerBinary.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using Bytes = std::vector<char>;

// Takes int values so that bytes above 0x7F can be listed without a narrowing error where char is
// signed.
Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

class BinaryTransformerTest : public testing::Test {
protected:
    // Writes both flags and all three texts on each call, so a second Apply in a test keeps none
    // of the earlier ones. The settings stay in the fixture, and tests apply them to fresh
    // transformers too.
    void Apply(bool wait, const char* separator, const char* from = "", const char* to = "") {
        settings.Enabled = true;
        settings.WaitForNewLine = wait;
        settings.NewLineSeparator_Hex = separator;
        settings.Binary_Replace_From_Hex = from;
        settings.Binary_Replace_To_Hex = to;
        transformer.ApplySettings(settings);
    }
    Bytes Feed(const Bytes& chunk) {
        EXPECT_TRUE(transformer.PutData(chunk));
        // GetData has to replace this content even when it hands nothing on; a '?' left over would
        // fail the comparison.
        Bytes out = {'?'};
        EXPECT_TRUE(transformer.GetData(out));
        return out;
    }

    TransformerBinary transformer;
    TransformerBinarySettings settings;
};

TEST_F(BinaryTransformerTest, DisabledTakesNothingAndLeavesDataUntouched) {
    transformer.LoadSettings(transformer.SaveSettings().c_str());
    Bytes data = B({1, 2});
    EXPECT_FALSE(transformer.PutData(data));
    EXPECT_FALSE(transformer.GetData(data));
    EXPECT_EQ(data, B({1, 2}));
}

TEST_F(BinaryTransformerTest, EnabledAlonePassesZeroBytes) {
    Apply(false, "0x0A");
    EXPECT_EQ(Feed(B({0x61, 0, 0x0A, 0})), B({0x61, 0, 0x0A, 0}));
    EXPECT_EQ(Feed({}), Bytes());
}

TEST_F(BinaryTransformerTest, HandsOnEverythingUpToTheEndOfTheLastSeparator) {
    Apply(true, "0x0A");
    EXPECT_EQ(Feed(B({0x61, 0x0A, 0x62, 0x0A, 0x63})), B({0x61, 0x0A, 0x62, 0x0A}));
    // 0x63 was held back by the call before, and 0x64 joins it. Both leave with the separator that
    // comes next.
    EXPECT_EQ(Feed(B({0x64})), Bytes());
    EXPECT_EQ(Feed(B({0x0A})), B({0x63, 0x64, 0x0A}));
}

TEST_F(BinaryTransformerTest, OverlappingSeparatorsEndAtTheLaterOne) {
    Apply(true, "0A0A");
    // The separator matches at offsets 0 and 1. The later match ends at 3, so all three bytes go
    // and nothing stays pending.
    EXPECT_EQ(Feed(B({0x0A, 0x0A, 0x0A})), B({0x0A, 0x0A, 0x0A}));
    // Bytes already handed on do not count as the start of a new separator, so this one waits for
    // a partner.
    EXPECT_EQ(Feed(B({0x0A})), Bytes());
    EXPECT_EQ(Feed(B({0x0A})), B({0x0A, 0x0A}));
}

// Rescans everything pending on every call: the plain reading of "up to the last separator".
struct RescanningModel {
    Bytes pending;
    Bytes separator;
    Bytes Feed(const Bytes& chunk) {
        pending.insert(pending.end(), chunk.begin(), chunk.end());
        // find_end gives the last match, overlapping ones included. It answers the end for an
        // empty separator too, so the model is only meant for separators with at least one byte.
        const auto found = std::find_end(pending.begin(), pending.end(), separator.begin(), separator.end());
        if (found == pending.end())
            return {};
        const auto end = found + separator.size();
        // Copied before the erase, which invalidates the iterators.
        Bytes out(pending.begin(), end);
        pending.erase(pending.begin(), end);
        return out;
    }
};

TEST_F(BinaryTransformerTest, SeparatorSplitAcrossChunksIsFound) {
    Apply(true, "0x0D 0x0A 0x0D");
    // Holds a plain separator, two that share their middle 0x0D (0D 0A 0D 0A 0D), false starts
    // with a doubled 0x0D, and a tail that never completes.
    const Bytes stream =
        B({1, 0x0D, 0x0A, 0x0D, 2, 0x0D, 0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 3, 0x0D, 0x0A, 0x0D, 0x0D});
    // Each size cuts the 16 bytes at other places: size 1 splits every separator, size 16 none. A
    // fresh transformer and model keep pending bytes of one size out of the next.
    for (size_t size = 1; size <= stream.size(); ++size) {
        TransformerBinary fresh;
        fresh.ApplySettings(settings);
        RescanningModel model{{}, B({0x0D, 0x0A, 0x0D})};
        for (size_t at = 0; at < stream.size(); at += size) {
            // The last chunk may be short: with size 5 the fourth starts at 15 and holds one byte.
            const Bytes chunk(stream.begin() + at, stream.begin() + std::min(at + size, stream.size()));
            ASSERT_TRUE(fresh.PutData(chunk));
            Bytes piece;
            ASSERT_TRUE(fresh.GetData(piece));
            EXPECT_EQ(piece, model.Feed(chunk)) << "chunks of " << size << " at " << at;
        }
    }
}

TEST_F(BinaryTransformerTest, ResumedScanMatchesRescanningOnRandomTraffic) {
    // The fixed seed gives the same traffic on each run, so a failing round and call can be
    // repeated.
    std::mt19937 random(7);
    const char* separators[] = {"0A", "0D0A", "0A0A", "0D0A0D", "0A0D0A0A"};
    for (const char* separator : separators) {
        Apply(true, separator);
        for (int round = 0; round < 50; ++round) {
            TransformerBinary fresh;
            fresh.ApplySettings(settings);
            // The model takes the bytes the transformer parsed, so both look for the same
            // separator.
            const auto& bytes = fresh.GetSettings().SeparatorBytes;
            RescanningModel model{{}, Bytes(bytes.begin(), bytes.end())};
            for (int call = 0; call < 40; ++call) {
                // Lengths run from 0 to 5, so empty chunks occur as well. With only three
                // different byte values, separators and near misses come up often.
                Bytes chunk(random() % 6);
                for (char& b : chunk)
                    b = "\r\nx"[random() % 3];
                ASSERT_TRUE(fresh.PutData(chunk));
                Bytes piece;
                ASSERT_TRUE(fresh.GetData(piece));
                // Stops at the first difference, since pending bytes that differ would make the
                // following calls fail as well.
                ASSERT_EQ(piece, model.Feed(chunk)) << separator << " round " << round << " call " << call;
            }
        }
    }
}

TEST_F(BinaryTransformerTest, SeparatorThatDoesNotParseHoldsNothingBack) {
    // A single digit is not a whole byte, so there is no separator to wait for and the data passes
    // at once.
    Apply(true, "0x1");
    EXPECT_EQ(Feed(B({1, 2})), B({1, 2}));
}

TEST_F(BinaryTransformerTest, ReplacesEveryOccurrenceWithoutOverlap) {
    struct Case {
        const char* from;
        const char* to;
        Bytes input;
        Bytes output;
    };
    // In the first case the first two 0x41 become 0x42 and the third has no partner left. A
    // replacement that does not parse ("zz") acts as an empty one and deletes the match, while a
    // search text that does not parse ("0x1") replaces nothing.
    const Case cases[] = {
        {"4141", "42", B({0x41, 0x41, 0x41}), B({0x42, 0x41})},
        {"0x0D 0x0A", "", B({1, 0x0D, 0x0A, 2, 0x0D, 0x0A}), B({1, 2})},
        {"0x0D 0x0A", "zz", B({0x0D, 0x0A, 0x0D}), B({0x0D})},
        {"0x1", "42", B({0x01, 0x10}), B({0x01, 0x10})},
        // Inserted bytes are not scanned again.
        {"41", "4141", B({0x41, 0x00, 0x41}), B({0x41, 0x41, 0x00, 0x41, 0x41})},
        {"414243", "00", B({0x41, 0x42}), B({0x41, 0x42})},
    };
    for (const Case& c : cases) {
        Apply(false, "", c.from, c.to);
        EXPECT_EQ(Feed(c.input), c.output) << c.from << " -> " << c.to;
    }
}

TEST_F(BinaryTransformerTest, ReplacementRunsOnWhatIsHandedOn) {
    Apply(true, "0A", "0D0A", "0A");
    // Replacement works on the bytes being released, not on each incoming chunk. The held 2, 0x0D
    // meets its 0x0A in the next call, so a pair split between chunks is still replaced.
    EXPECT_EQ(Feed(B({1, 0x0D, 0x0A, 2, 0x0D})), B({1, 0x0A}));
    EXPECT_EQ(Feed(B({0x0A})), B({2, 0x0A}));
}

TEST_F(BinaryTransformerTest, PendingPastTheLimitIsHandedOnWhole) {
    Apply(true, "0A");
    // Exactly 1048576 bytes are still held. One more releases them all without a separator, and
    // the next call starts with nothing pending.
    const Bytes limit(1024 * 1024, 'x');
    EXPECT_EQ(Feed(limit), Bytes());
    Bytes expected = limit;
    expected.push_back('y');
    EXPECT_EQ(Feed(B({'y'})), expected);
    EXPECT_EQ(Feed(B({'z', 0x0A})), B({'z', 0x0A}));
}

struct RecordCase {
    const char* record;
    const char* saved;
};

class BinaryRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(BinaryRecordTest, LoadThenSave) {
    TransformerBinary transformer;
    transformer.LoadSettings(GetParam().record);
    EXPECT_EQ(transformer.SaveSettings(), GetParam().saved);
}

// Loading an Enabled of 5 saves as 1, but a WaitForNewLine of 2 saves as 0. Texts are kept as they
// are, even "zz", and fields after the sixth are dropped. A record that is too short, has another
// tag or is null leaves the defaults.
INSTANTIATE_TEST_SUITE_P(Table, BinaryRecordTest,
                         testing::Values(RecordCase{"bin_v001;0;0;0x0A;;", "bin_v001;0;0;0x0A;;"},
                                         RecordCase{"bin_v001;1;1;0x0D;0x41;0x42",
                                                    "bin_v001;1;1;0x0D;0x41;0x42"},
                                         RecordCase{"bin_v001;5;2;zz; 0a ;;more", "bin_v001;1;0;zz; 0a ;"},
                                         RecordCase{"bin_v001;1", "bin_v001;0;0;0x0A;;"},
                                         RecordCase{"bin_v002;1;1;0x0D;;", "bin_v001;0;0;0x0A;;"},
                                         RecordCase{"text_v001;1;1;0x0D;;", "bin_v001;0;0;0x0A;;"},
                                         RecordCase{nullptr, "bin_v001;0;0;0x0A;;"}));

struct TypedCase {
    const char* separator;
    const char* from;
    const char* to;
    const char* saved; // the three texts as the record carries them
    std::vector<uint8_t> separatorBytes, fromBytes, toBytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TypedCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << '"' << c.separator << "\" \"" << c.from << "\" \"" << c.to << '"';
}

class BinaryTypedTextTest : public testing::TestWithParam<TypedCase> {};

// Whatever a row holds, the record reads back with every field in place.
TEST_P(BinaryTypedTextTest, SavedRecordReadsBackFieldForField) {
    const TypedCase& c = GetParam();
    TransformerBinarySettings settings;
    settings.Enabled = true;
    settings.WaitForNewLine = true;
    settings.NewLineSeparator_Hex = c.separator;
    settings.Binary_Replace_From_Hex = c.from;
    settings.Binary_Replace_To_Hex = c.to;
    TransformerBinary typed;
    typed.ApplySettings(settings);
    const std::string record = typed.SaveSettings();
    // Both flags are on in every case, so the table lists only what follows them.
    EXPECT_EQ(record, std::string("bin_v001;1;1;") + c.saved);

    TransformerBinary loaded;
    loaded.LoadSettings(record.c_str());
    EXPECT_TRUE(loaded.IsEnabled());
    EXPECT_TRUE(loaded.GetSettings().WaitForNewLine);
    EXPECT_EQ(loaded.GetSettings().SeparatorBytes, c.separatorBytes);
    EXPECT_EQ(loaded.GetSettings().ReplaceFromBytes, c.fromBytes);
    EXPECT_EQ(loaded.GetSettings().ReplaceToBytes, c.toBytes);
    // No ";" or "@" is left inside a field after the first save, so saving again changes nothing.
    EXPECT_EQ(loaded.SaveSettings(), record);
}

// Each ";" or "@" turns into one space: ";42;" is saved as " 42 " and ";@" as two spaces. Text
// that does not parse is still saved, but gives no bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, BinaryTypedTextTest,
    testing::Values(TypedCase{"0x0D;0x0A", "", "", "0x0D 0x0A;;", {0x0D, 0x0A}, {}, {}},
                    TypedCase{"0A", "0x0D;0x0A", "", "0A;0x0D 0x0A;", {0x0A}, {0x0D, 0x0A}, {}},
                    TypedCase{"0A", "41", ";42;", "0A;41; 42 ", {0x0A}, {0x41}, {0x42}},
                    TypedCase{"0D@0A", "41@", "@42", "0D 0A;41 ; 42", {0x0D, 0x0A}, {0x41}, {0x42}},
                    TypedCase{";", "@", ";@", " ; ;  ", {}, {}, {}},
                    TypedCase{"zz;", "0x1", "", "zz ;0x1;", {}, {}, {}}));

TEST(BinaryRecord, LoadParsesTheByteSequences) {
    TransformerBinary transformer;
    EXPECT_EQ(transformer.SaveSettings(), "bin_v001;0;0;0x0A;;");
    // A new transformer has the default separator text but no bytes for it yet; those come with
    // the parsing that a load or ApplySettings does.
    EXPECT_TRUE(transformer.GetSettings().SeparatorBytes.empty());
    transformer.LoadSettings("bin_v001;1;1;0x0D;0x41;0x42");
    EXPECT_TRUE(transformer.IsEnabled());
    EXPECT_TRUE(transformer.GetSettings().WaitForNewLine);
    EXPECT_EQ(transformer.GetSettings().SeparatorBytes, std::vector<uint8_t>{0x0D});
    EXPECT_EQ(transformer.GetSettings().ReplaceFromBytes, std::vector<uint8_t>{0x41});
    EXPECT_EQ(transformer.GetSettings().ReplaceToBytes, std::vector<uint8_t>{0x42});
}

} // namespace
