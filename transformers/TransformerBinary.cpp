#include "transformers/TransformerBinary.h"

#include "common/SettingsString.h"
#include "transformers/HexCodec.h"
#include "transformers/PendingLimit.h"
#include "transformers/RecordTag.h"
#include "transformers/SettingsRows.h"
#include "utilities/CScopeLock.h"

#include <algorithm>
#include <cstring>

namespace {

// Every occurrence of from in data, left to right without overlap, replaced by to.
std::vector<char> ReplaceBytes(const std::vector<char>& data, const std::vector<uint8_t>& from,
                               const std::vector<uint8_t>& to) {
    // The sequence to replace must not be empty, or the position would never advance; GetData
    // checks this. Replacing AA AA by BB in AA AA AA gives BB AA, and inserted bytes are not
    // searched again. An empty replacement deletes the matches.
    std::vector<char> out;
    out.reserve(data.size());
    const char* position = data.data();
    const char* const end = data.data() + data.size();
    while (static_cast<size_t>(end - position) >= from.size()) {
        const auto* found =
            static_cast<const char*>(memmem(position, end - position, from.data(), from.size()));
        if (!found)
            break;
        out.insert(out.end(), position, found);
        out.insert(out.end(), to.begin(), to.end());
        position = found + from.size();
    }
    out.insert(out.end(), position, end);
    return out;
}

// The end of the occurrence of separator that ends furthest right and starts at from or later; 0 if none.
size_t EndOfLastOccurrence(const std::vector<char>& bytes, const std::vector<uint8_t>& separator,
                           size_t from) {
    const size_t n = separator.size();
    if (bytes.size() < n)
        return 0;
    const auto* const base = reinterpret_cast<const uint8_t*>(bytes.data());
    // Candidate starts lie in [from, limit).
    size_t limit = bytes.size() - n + 1;
    while (limit > from) {
        const auto* start = static_cast<const uint8_t*>(memrchr(base + from, separator[0], limit - from));
        if (!start)
            return 0;
        if (memcmp(start, separator.data(), n) == 0)
            return static_cast<size_t>(start - base) + n;
        limit = static_cast<size_t>(start - base);
    }
    return 0;
}

// A typed ";" would split the record and an "@" the transformer list; a blank, which the hex reader
// skips, keeps every later field and transformer in place.
std::string RecordText(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == ';' || c == '@'; }, ' ');
    return text;
}

} // namespace

// The rows hold pointers into this object's Settings, not copies, so the object must outlive their
// use by the mapper.
void TransformerBinary::OnInitProperties(CRefPtr<LumicUtilities::IPropertyListCtrl> /*list*/,
                                         LumicUtilities::CPropertyListCtrlMapper& mapper) {
    BindSettingsRows(mapper, {{"Enabled", &Settings.Enabled, nullptr, "Is transformer enabled?"},
                              {"WaitForNewLine", &Settings.WaitForNewLine, nullptr,
                               "If enabled, the data will be buffered until new line is received."},
                              {"NewLineSeparator_Hex", nullptr, &Settings.NewLineSeparator_Hex,
                               "IIf enabled, the data will be buffered until new line is detected. In hex "
                               "format (0xaa 0xbb or AABB etc)."},
                              {"Binary_Replace_From_Hex", nullptr, &Settings.Binary_Replace_From_Hex,
                               "Replace data from these bytes (hex format)."},
                              {"Binary_Replace_To_Hex", nullptr, &Settings.Binary_Replace_To_Hex,
                               "Replace data with these bytes (hex format)."}});
}

// Default settings give "bin_v001;0;0;0x0A;;". LoadSettings reads the fields by position, so the
// order here must match it.
std::string TransformerBinary::SaveSettings() {
    std::string record = "bin_v001;";
    record += Settings.Enabled ? "1;" : "0;";
    record += Settings.WaitForNewLine ? "1;" : "0;";
    record += RecordText(Settings.NewLineSeparator_Hex) + ";" + RecordText(Settings.Binary_Replace_From_Hex) +
              ";" + RecordText(Settings.Binary_Replace_To_Hex);
    return record;
}

void TransformerBinary::LoadSettings(const char* record) {
    const std::vector<std::string> fields = SplitSettings(record ? record : "", ";");
    // Starts from the defaults, so a null, short or wrongly tagged record resets the transformer
    // instead of keeping its previous settings. Pending bytes stay.
    TransformerBinarySettings settings;
    if (fields.size() >= 6 && RecordTagMatches(fields[0], "bin_v", 1)) {
        settings.Enabled = ParseSettingsInt(fields[1]) != 0;
        // Stricter than Enabled above: a 2 turns Enabled on but leaves this flag off.
        settings.WaitForNewLine = ParseSettingsInt(fields[2]) == 1;
        settings.NewLineSeparator_Hex = fields[3];
        settings.Binary_Replace_From_Hex = fields[4];
        settings.Binary_Replace_To_Hex = fields[5];
    }
    ApplySettings(settings);
}

void TransformerBinary::ApplySettings(const TransformerBinarySettings& settings) {
    Settings = settings;
    // The results can be ignored because a failed parse leaves its vector empty. GetData then does
    // not wait if the separator is empty, and replaces nothing if the bytes to replace are empty.
    ParseHexBytes(Settings.Binary_Replace_From_Hex.c_str(), Settings.ReplaceFromBytes);
    ParseHexBytes(Settings.Binary_Replace_To_Hex.c_str(), Settings.ReplaceToBytes);
    ParseHexBytes(Settings.NewLineSeparator_Hex.c_str(), Settings.SeparatorBytes);
    // What is pending was scanned for the old separator.
    ScanFrom = 0;
}

bool TransformerBinary::PutData(const std::vector<char>& chunk) {
    LumicUtilities::CScopeLock lock(*this);
    const bool enabled = IsEnabled();
    if (enabled)
        PendingBytes.insert(PendingBytes.end(), chunk.begin(), chunk.end());
    return enabled;
}

bool TransformerBinary::GetData(std::vector<char>& data) {
    LumicUtilities::CScopeLock lock(*this);
    if (!IsEnabled())
        return false;

    const std::vector<uint8_t>& separator = Settings.SeparatorBytes;
    size_t end = PendingBytes.size();
    if (Settings.WaitForNewLine && !separator.empty()) {
        end = EndOfLastOccurrence(PendingBytes, separator, ScanFrom);
        if (PendingBytes.size() - end > kTransformerPendingLimit)
            end = PendingBytes.size();
    }
    if (end == PendingBytes.size()) {
        // All of it goes out: the buffers trade places, and the caller's old one takes the next chunk.
        data.swap(PendingBytes);
        PendingBytes.clear();
    } else {
        data.assign(PendingBytes.begin(), PendingBytes.begin() + static_cast<std::ptrdiff_t>(end));
        PendingBytes.erase(PendingBytes.begin(), PendingBytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    const size_t n = separator.size();
    ScanFrom = n && PendingBytes.size() >= n ? PendingBytes.size() - (n - 1) : 0;

    if (!Settings.ReplaceFromBytes.empty() && !data.empty())
        data = ReplaceBytes(data, Settings.ReplaceFromBytes, Settings.ReplaceToBytes);
    return true;
}
