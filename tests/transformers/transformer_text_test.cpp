/*
 * Drives TransformerText as a stream filter: chunks go in through PutData and come out through
 * GetData. Without line mode a call hands on what is pending; in line mode it hands on the
 * completed lines and holds the tail for later calls. A regular expression can rewrite each piece
 * on its way out. The tests vary how the stream is chunked, because the result must not depend on
 * it, and then cover the saved record, the size limit on the tail and use from two threads.
 */
#include "support/Wait.h"
#include "transformers/TransformerText.h"

#include <boost/regex.hpp>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>

namespace {

// Copies by range, so zero bytes inside the string are kept.
std::vector<char> Bytes(const std::string& text) {
    return std::vector<char>(text.begin(), text.end());
}

// Changes to settings reach the transformer when Apply runs, so a test sets its fields first and
// applies them afterwards.
class TextTransformerTest : public testing::Test {
protected:
    // Applies settings that start from Enabled on top of the defaults.
    TransformerTextSettings& Enable() {
        settings.Enabled = true;
        return settings;
    }
    void Apply() { transformer.ApplySettings(settings); }
    // Touches just the fields of line mode and then applies, so a pattern or the hex flag set
    // beforehand takes effect with it.
    void Lines(const std::string& separator, bool remove = false) {
        Enable();
        settings.WaitForNewLine = true;
        settings.NewLineSeparator = separator;
        settings.RemoveLineSeparatorsAfterScan = remove;
        Apply();
    }
    std::string Feed(const std::string& chunk) {
        EXPECT_TRUE(transformer.PutData(Bytes(chunk)));
        // The marker shows up in the result if GetData appends to the buffer or leaves it alone
        // instead of replacing its contents.
        std::vector<char> out = {'?'};
        EXPECT_TRUE(transformer.GetData(out));
        return std::string(out.begin(), out.end());
    }

    TransformerText transformer;
    TransformerTextSettings settings;
};

TEST_F(TextTransformerTest, DisabledTakesNothingAndLeavesDataUntouched) {
    // The defaults are disabled, and a trip through the saved record must not switch the
    // transformer on.
    transformer.LoadSettings(transformer.SaveSettings().c_str());
    std::vector<char> data = Bytes("abc");
    EXPECT_FALSE(transformer.PutData(data));
    EXPECT_FALSE(transformer.GetData(data));
    EXPECT_EQ(data, Bytes("abc"));
}

TEST_F(TextTransformerTest, EnabledAlonePassesEachChunkUpToItsFirstZero) {
    Enable();
    Apply();
    EXPECT_EQ(Feed("abc"), "abc");
    // The explicit length keeps the zero in the string. The "cd" behind it is dropped, not held
    // back, as the empty result of the next call shows.
    EXPECT_EQ(Feed(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(Feed(""), "");
}

TEST_F(TextTransformerTest, LineModeCutsAtEverySeparatorAndKeepsTheTail) {
    Lines("\n");
    // "cd" has no separator yet and waits; the next chunk completes it to "cde\n".
    EXPECT_EQ(Feed("ab\ncd"), "ab\n");
    EXPECT_EQ(Feed("e\n"), "cde\n");
    EXPECT_EQ(Feed("no line yet"), "");
    EXPECT_EQ(Feed("\nx\ny\nz"), "no line yet\nx\ny\n");
}

TEST_F(TextTransformerTest, RemoveSeparatorsDropsThem) {
    Lines("\n", true);
    EXPECT_EQ(Feed("ab\ncd\n"), "abcd");
    // Two empty lines leave nothing once their separators are gone, while "ef" waits for its own.
    EXPECT_EQ(Feed("\n\nef"), "");
    EXPECT_EQ(Feed("\n"), "ef");
}

TEST_F(TextTransformerTest, SeparatorSplitAcrossChunksIsFound) {
    Lines("<=>");
    // "c<<=>" makes a partial match fail on its second "<", where a new match must begin. The
    // final "=>d<=" never completes a separator and so is missing from the expected output.
    const std::string stream = "aa<=>b<=><=>c<<=>=>d<=";
    const std::string whole = "aa<=>b<=><=>c<<=>";
    // Sizes run from single bytes to the whole stream, which places the chunk borders at different
    // points inside the separators.
    for (size_t size = 1; size <= stream.size(); ++size) {
        // A new transformer for each size keeps the tail of the previous run out of this one.
        TransformerText fresh;
        fresh.ApplySettings(settings);
        std::string out;
        for (size_t at = 0; at < stream.size(); at += size) {
            ASSERT_TRUE(fresh.PutData(Bytes(stream.substr(at, size))));
            std::vector<char> piece;
            ASSERT_TRUE(fresh.GetData(piece));
            out.append(piece.begin(), piece.end());
        }
        EXPECT_EQ(out, whole) << "chunks of " << size;
    }
}

TEST_F(TextTransformerTest, ResumedScanMatchesRescanningOnRandomTraffic) {
    // The fixed seed repeats the same traffic on every run, so a failing round can be reproduced.
    std::mt19937 random(11);
    // Several of these can overlap themselves. With "\r\n\r", the input "\r\n\r\n\r" is cut once
    // and leaves "\n\r", because a byte used by one separator cannot begin the next.
    for (const char* separator : {"\n", "\r\n", "\n\n", "\r\n\r", "\n\r\n\n"}) {
        Lines(separator);
        for (int round = 0; round < 50; ++round) {
            TransformerText fresh;
            fresh.ApplySettings(settings);
            // Rescans everything pending on every call.
            std::string pending;
            // Forty chunks of at most 5 bytes stay far below the size at which a tail is handed on
            // unfinished, so the simple model needs no such rule.
            for (int call = 0; call < 40; ++call) {
                std::string chunk(random() % 6, ' ');
                // Three characters make whole and partial separators frequent.
                for (char& c : chunk)
                    c = "\r\nx"[random() % 3];
                pending += chunk;
                std::string expected;
                // Cutting at the first match and searching again from there gives leftmost matches
                // that do not overlap.
                for (size_t p; (p = pending.find(separator)) != std::string::npos;) {
                    expected += pending.substr(0, p + strlen(separator));
                    pending.erase(0, p + strlen(separator));
                }
                ASSERT_TRUE(fresh.PutData(Bytes(chunk)));
                std::vector<char> piece;
                ASSERT_TRUE(fresh.GetData(piece));
                ASSERT_EQ(std::string(piece.begin(), piece.end()), expected)
                    << "round " << round << " call " << call;
            }
        }
    }
}

TEST_F(TextTransformerTest, EffectiveSeparatorFollowsTheSettings) {
    struct Case {
        const char* separator;
        bool hex;
        const char* effective;
    };
    // An empty plain separator falls back to "\r". Without the hex flag the digits are taken
    // literally. "410042" decodes to A, a zero and B, and ends at the zero. Hex that does not
    // decode stays empty and gets no fallback.
    const Case cases[] = {
        {"", false, "\r"},           {"\n", false, "\n"},   {"0x0D 0x0A", false, "0x0D 0x0A"},
        {"0x0D 0x0A", true, "\r\n"}, {"410042", true, "A"}, {"zz", true, ""}};
    for (const Case& c : cases) {
        // Enabled is left off here, since the effective separator does not depend on it.
        settings.NewLineSeparator = c.separator;
        settings.IsNewLineSeparatorInHexFormat = c.hex;
        Apply();
        EXPECT_EQ(transformer.GetEffectiveSeparator(), c.effective) << c.separator;
    }
}

TEST_F(TextTransformerTest, HexSeparatorThatDoesNotDecodeNeverCuts) {
    // Set before Lines, which applies the settings.
    settings.IsNewLineSeparatorInHexFormat = true;
    Lines("zz");
    // With nothing to wait for, the chunk passes straight through instead of being held for a line
    // that cannot end.
    EXPECT_EQ(Feed("a\rb\n"), "a\rb\n");
}

TEST_F(TextTransformerTest, EmptySeparatorCutsAtCarriageReturn) {
    Lines("");
    // The newline is ordinary text here, and "c" stays behind for a later call.
    EXPECT_EQ(Feed("a\nb\rc"), "a\nb\r");
}

TEST_F(TextTransformerTest, RegularExpressionReplacesEveryMatch) {
    struct Case {
        const char* from;
        const char* to;
        const char* input;
        const char* output;
    };
    // In the replacement $1 stands for the first group and $& for the whole match.
    const Case cases[] = {{"a", "b", "banana", "bbnbnb"},
                          {"(\\d+)", "[$1]", "x12y", "x[12]y"},
                          {"\\w+", "<$&>", "hi there", "<hi> <there>"},
                          {"x", "y", "no match", "no match"}};
    for (const Case& c : cases) {
        Enable().Regex_Replace_From = c.from;
        settings.Regex_Replace_To = c.to;
        Apply();
        EXPECT_EQ(Feed(c.input), c.output) << c.from;
    }
}

TEST_F(TextTransformerTest, ReplacementRunsOnEachLine) {
    settings.Regex_Replace_From = "^(.)";
    settings.Regex_Replace_To = "[$1]";
    Lines("\n");
    // Each completed line gets its own match at the start, while "ef" is held back unreplaced.
    EXPECT_EQ(Feed("ab\ncd\nef"), "[a]b\n[c]d\n");
}

TEST_F(TextTransformerTest, EmptyPieceStillPassesThroughTheReplacement) {
    // "x*" also matches the empty string, so an empty piece gives exactly one replacement.
    Enable().Regex_Replace_From = "x*";
    settings.Regex_Replace_To = "E";
    Apply();
    std::vector<char> out;
    // No data was put in; outside line mode GetData still has an empty piece to work on.
    ASSERT_TRUE(transformer.GetData(out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "E");
}

TEST_F(TextTransformerTest, NewPatternTakesEffectOnApply) {
    Enable().Regex_Replace_From = "a";
    settings.Regex_Replace_To = "b";
    Apply();
    EXPECT_EQ(Feed("banana"), "bbnbnb");
    // The first pattern has already been used, so whatever was prepared for it must be discarded
    // on Apply.
    settings.Regex_Replace_From = "n";
    settings.Regex_Replace_To = "m";
    Apply();
    EXPECT_EQ(Feed("banana"), "bamama");
}

TEST_F(TextTransformerTest, PatternThatDoesNotCompileThrowsEveryTimeAndKeepsTheTail) {
    settings.Regex_Replace_From = "(";
    // Applying the bad pattern does not throw; the error appears when GetData first has a piece to
    // replace.
    Lines("\n");
    ASSERT_TRUE(transformer.PutData(Bytes("ab\ncd")));
    std::vector<char> out;
    // The completed "ab\n" is lost with the throw, since it never shows up again below; "cd"
    // remains pending.
    EXPECT_THROW(transformer.GetData(out), boost::regex_error);
    // No completed line: nothing is replaced, so nothing throws.
    EXPECT_EQ(Feed("e"), "");

    // The tail survived the throw, a valid pattern after a bad one works, and the lock was released.
    settings.Regex_Replace_From = "c";
    settings.Regex_Replace_To = "C";
    Apply();
    // The pending "cde" outlived both the throw and the new settings, and is now completed.
    EXPECT_EQ(Feed("\n"), "Cde\n");

    // Without line mode every call has a piece, even an empty one, so every call throws.
    settings.Regex_Replace_From = "(";
    settings.WaitForNewLine = false;
    Apply();
    EXPECT_THROW(transformer.GetData(out), boost::regex_error);
    // The second throw shows that a failed compile is not remembered as done.
    EXPECT_THROW(transformer.GetData(out), boost::regex_error);
}

TEST_F(TextTransformerTest, PendingPastTheLimitIsHandedOnWhole) {
    Lines("\n");
    // Exactly 1 MiB may still wait for its separator; one byte more releases everything.
    const std::string limit(1024 * 1024, 'x');
    EXPECT_EQ(Feed(limit), "");
    EXPECT_EQ(Feed("y"), limit + "y");
    // Nothing is left over from the release, so line mode starts afresh with this chunk.
    EXPECT_EQ(Feed("z\n"), "z\n");
    // A chunk with a separator but an oversized tail: the lines, then the tail.
    EXPECT_EQ(Feed("a\n" + limit + "b"), "a\n" + limit + "b");
    // The oversized tail went out with the line, and a short one waits again.
    EXPECT_EQ(Feed("c"), "");
}

struct RecordCase {
    const char* record;
    const char* saved;
};

class TextRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(TextRecordTest, LoadThenSave) {
    TransformerText transformer;
    transformer.LoadSettings(GetParam().record);
    EXPECT_EQ(transformer.SaveSettings(), GetParam().saved);
}

// A wrong tag or too few fields rejects the whole record and gives the defaults, while extra
// fields are ignored. A separator that is not hex does not reject it: that field becomes empty,
// saved as 00, and the others are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, TextRecordTest,
    testing::Values(RecordCase{"text_v001;0;0A00;0;00;00;0;0", "text_v001;0;0A00;0;00;00;0;0"},
                    RecordCase{"text_v001;1;0D0A00;1;28612900;5B24315D00;1;1",
                               "text_v001;1;0D0A00;1;28612900;5B24315D00;1;1"},
                    RecordCase{"text_v001;1;E900;0;00;00;0;1;extra", "text_v001;1;E900;0;00;00;0;1"},
                    // Enabled is any non-zero value; the other flags only 1.
                    RecordCase{"text_v001;2;0A00;2;00;00;2;2", "text_v001;1;0A00;0;00;00;0;0"},
                    RecordCase{"text_v002;1;0A00;0;00;00;0;1", "text_v001;0;0A00;0;00;00;0;0"},
                    RecordCase{"text_v001;1;0A00", "text_v001;0;0A00;0;00;00;0;0"},
                    RecordCase{"txt_v001;1;0A00;0;00;00;0;1", "text_v001;0;0A00;0;00;00;0;0"},
                    RecordCase{"", "text_v001;0;0A00;0;00;00;0;0"},
                    RecordCase{"text_v001;1;ZZ;0;00;00;0;1", "text_v001;1;00;0;00;00;0;1"}));

TEST(TextRecord, DefaultsRestoreAndBadSeparatorFallsBackToCarriageReturn) {
    TransformerText transformer;
    EXPECT_EQ(transformer.SaveSettings(), "text_v001;0;0A00;0;00;00;0;0");
    transformer.LoadSettings("text_v001;1;ZZ;0;00;00;0;1");
    EXPECT_TRUE(transformer.IsEnabled());
    EXPECT_TRUE(transformer.GetSettings().WaitForNewLine);
    EXPECT_EQ(transformer.GetSettings().NewLineSeparator, "");
    // The fallback applies to the separator in use; the stored setting stays empty, so saving does
    // not turn it into "\r".
    EXPECT_EQ(transformer.GetEffectiveSeparator(), "\r");
}

TEST(TextTransformerThreads, ConcurrentPutAndGetLoseNothing) {
    TransformerText transformer;
    transformer.LoadSettings("text_v001;1;0A00;0;00;00;0;1");
    constexpr int kLines = 2000;
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i) {
            // The line and its newline go in separately, so the reader can come between them and
            // must find the line still pending later.
            transformer.PutData(Bytes("line"));
            transformer.PutData(Bytes("\n"));
        }
    });
    std::string out;
    const bool all = fwtest::WaitUntil([&] {
        std::vector<char> piece;
        // GetData succeeds even when no line is complete, and the piece is then empty.
        EXPECT_TRUE(transformer.GetData(piece));
        out.append(piece.begin(), piece.end());
        // "line\n" is 5 bytes, so 2000 lines make 10000.
        return out.size() >= kLines * 5u;
    });
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program.
    writer.join();
    EXPECT_TRUE(all);
    EXPECT_EQ(out.size(), kLines * 5u);
    // This looks at the characters, not their order; loss and duplication show in the size above.
    EXPECT_EQ(out.find_first_not_of("line\n"), std::string::npos);
}

} // namespace
