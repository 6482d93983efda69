#include "transformers/TransformerText.h"

#include "common/SettingsString.h"
#include "transformers/HexCodec.h"
#include "transformers/PendingLimit.h"
#include "transformers/RecordTag.h"
#include "transformers/SettingsRows.h"
#include "utilities/CScopeLock.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// A flag that only the value 1 turns on.
bool ReadStrictFlag(const std::string& field) {
    return ParseSettingsInt(field) == 1;
}

} // namespace

void TransformerText::OnInitProperties(CRefPtr<LumicUtilities::IPropertyListCtrl> /*list*/,
                                       LumicUtilities::CPropertyListCtrlMapper& mapper) {
    BindSettingsRows(
        mapper,
        {{"Enabled", &Settings.Enabled, nullptr, "Is transformer enabled?"},
         {"WaitForNewLine", &Settings.WaitForNewLine, nullptr,
          "If enabled, the data will be buffered until new line is detected."},
         {"IsNewLineSeparatorInHexFormat", &Settings.IsNewLineSeparatorInHexFormat, nullptr,
          "If enabled, 'NewLineSeparator' value is in hex (0x11 0x12 0x13, or 11 12 13 etc)."},
         {"RemoveLineSeparatorsAfterScan", &Settings.RemoveLineSeparatorsAfterScan, nullptr,
          "If enabled, 'NewLineSeparator' will be removed after new line is detected."},
         {"NewLineSeparator", nullptr, &Settings.NewLineSeparator,
          "New line separator. Will be used as lines delimiter if 'WaitForNewLine' is enabled."},
         {"Regex_Replace_From", nullptr, &Settings.Regex_Replace_From,
          "Regex expression to replace from. If empty, ignored."},
         {"Regex_Replace_To", nullptr, &Settings.Regex_Replace_To, "Regex expression to replace with."}});
}

// The three typed texts are stored as hex, so a ";" or "@" in them cannot split the record or the
// transformer list. The field order must match LoadSettings.
std::string TransformerText::SaveSettings() {
    std::string record = "text_v001;";
    record += Settings.Enabled ? "1;" : "0;";
    record += EncodeHexString(Settings.NewLineSeparator) + ";";
    record += Settings.IsNewLineSeparatorInHexFormat ? "1;" : "0;";
    record += EncodeHexString(Settings.Regex_Replace_From) + ";";
    record += EncodeHexString(Settings.Regex_Replace_To) + ";";
    record += Settings.RemoveLineSeparatorsAfterScan ? "1;" : "0;";
    record += Settings.WaitForNewLine ? "1" : "0";
    return record;
}

void TransformerText::LoadSettings(const char* record) {
    const std::vector<std::string> fields = SplitSettings(record ? record : "", ";");
    // A null, short or wrongly tagged record applies these defaults, replacing whatever was set
    // before.
    TransformerTextSettings settings;
    if (fields.size() >= 8 && RecordTagMatches(fields[0], "text_v", 1)) {
        settings.Enabled = ParseSettingsInt(fields[1]) != 0;
        settings.NewLineSeparator = DecodeHexString(fields[2].c_str());
        settings.IsNewLineSeparatorInHexFormat = ReadStrictFlag(fields[3]);
        settings.Regex_Replace_From = DecodeHexString(fields[4].c_str());
        settings.Regex_Replace_To = DecodeHexString(fields[5].c_str());
        settings.RemoveLineSeparatorsAfterScan = ReadStrictFlag(fields[6]);
        settings.WaitForNewLine = ReadStrictFlag(fields[7]);
    }
    ApplySettings(settings);
}

void TransformerText::ApplySettings(const TransformerTextSettings& settings) {
    Settings = settings;
    // An empty separator means a carriage return. In hex form "0D 0A" gives CR LF, and decoding
    // stops at a zero byte, so "0D 00 0A" gives CR alone. Hex that does not parse gives an empty
    // separator, and GetData then hands text on without waiting.
    if (Settings.NewLineSeparator.empty())
        EffectiveSeparator = "\r";
    else if (Settings.IsNewLineSeparatorInHexFormat)
        EffectiveSeparator = DecodeHexString(Settings.NewLineSeparator.c_str());
    else
        EffectiveSeparator = Settings.NewLineSeparator;
    // What is pending was scanned for the old separator.
    ScanFrom = 0;
}

bool TransformerText::PutData(const std::vector<char>& chunk) {
    LumicUtilities::CScopeLock lock(*this);
    const bool enabled = IsEnabled();
    if (enabled && !chunk.empty()) {
        // Text after a zero byte is dropped for this chunk only: "ab", a zero byte and "cd" add
        // just "ab", and the next chunk is appended right behind it.
        const void* zero = memchr(chunk.data(), 0, chunk.size());
        const size_t length = zero ? static_cast<const char*>(zero) - chunk.data() : chunk.size();
        PendingText.append(chunk.data(), length);
    }
    return enabled;
}

bool TransformerText::GetData(std::vector<char>& data) {
    LumicUtilities::CScopeLock lock(*this);
    if (!IsEnabled())
        return false;

    // Pieces are (offset, length) within text, the part of PendingText that this call hands on.
    std::vector<std::pair<size_t, size_t>> pieces;
    // Pieces are offsets rather than pointers because the characters are still in PendingText when
    // the pieces are recorded and move here by swap.
    std::string text;
    if (!Settings.WaitForNewLine || EffectiveSeparator.empty()) {
        text.swap(PendingText);
        pieces.emplace_back(0, text.size());
        ScanFrom = 0;
    } else {
        const size_t n = EffectiveSeparator.size();
        // The end of the last separator found, where the next piece begins. For "a\rb\rc" with
        // separator "\r" the pieces are (0,2) and (2,2), or (0,1) and (2,1) when separators are
        // removed; cut ends at 4 and "c" stays pending.
        size_t cut = 0;
        while (cut < PendingText.size()) {
            // Only the end of what was scanned before can begin a separator that new data completes.
            const size_t p = PendingText.find(EffectiveSeparator, std::max(cut, ScanFrom));
            if (p == std::string::npos)
                break;
            pieces.emplace_back(cut, Settings.RemoveLineSeparatorsAfterScan ? p - cut : p + n - cut);
            cut = p + n;
        }
        // An overlong tail becomes a last piece of its own, with no separator to remove.
        if (PendingText.size() - cut > kTransformerPendingLimit) {
            pieces.emplace_back(cut, PendingText.size() - cut);
            cut = PendingText.size();
        }
        // Only the tail after the last separator is copied; with no separator nothing is.
        if (cut > 0) {
            // After the swap text still holds the tail as well, but no piece reaches past cut, so
            // it is not handed on twice.
            text.swap(PendingText);
            PendingText.assign(text, cut, std::string::npos);
        }
        // Leaves the last n - 1 characters to be searched again, since a separator may be split
        // between chunks: with n = 2 and 5 characters left, the scan resumes at offset 4.
        ScanFrom = PendingText.size() >= n ? PendingText.size() - (n - 1) : 0;
    }

    if (Settings.Regex_Replace_From.empty()) {
        data.clear();
        for (const auto& [offset, length] : pieces)
            data.insert(data.end(), text.data() + offset, text.data() + offset + length);
    } else {
        std::string out;
        // Each piece is matched on its own, so a match cannot run from one line into the next.
        for (const auto& [offset, length] : pieces)
            AppendReplaced(text.data() + offset, text.data() + offset + length,
                           Settings.Regex_Replace_From.c_str(), Settings.Regex_Replace_To.c_str(), out);
        data.assign(out.begin(), out.end());
    }
    // Keeps the buffer for the next chunk.
    if (PendingText.empty()) {
        // Clearing must come before the swap, or the text just handed on would become pending
        // again.
        text.clear();
        PendingText.swap(text);
    }
    return true;
}

// The piece ends at its first zero byte, and the result does too. An invalid pattern throws, as it
// does from GetData.
std::string TransformerText::RegexReplace(const char* piece, const char* pattern, const char* format) {
    std::string out;
    AppendReplaced(piece, piece + strlen(piece), pattern, format, out);
    return out;
}

void TransformerText::AppendReplaced(const char* begin, const char* end, const char* pattern,
                                     const char* format, std::string& out) {
    // Compiling is the costly part; a pattern that failed is compiled again, so it throws every time.
    if (!CompiledExpression || CompiledPattern != pattern) {
        // Emptied before compiling, so a pattern that throws leaves no older expression behind to
        // be used in its place.
        CompiledExpression.reset();
        CompiledExpression.emplace(pattern);
        // Recorded only once compiling has succeeded, so the remembered pattern belongs to the
        // expression held.
        CompiledPattern = pattern;
    }
    // Marks where this piece's output begins, so the zero byte search leaves the output of earlier
    // pieces alone.
    const size_t start = out.size();
    // Text outside the matches is copied unchanged, and the format may refer to groups, such as
    // $1.
    boost::regex_replace(std::back_inserter(out), begin, end, *CompiledExpression, format);
    // Each replaced piece counts up to its first zero byte.
    const size_t zero = out.find('\0', start);
    if (zero != std::string::npos)
        out.resize(zero);
}
