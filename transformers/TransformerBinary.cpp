#include "transformers/TransformerBinary.h"

#include "plugin/SettingsString.h"
#include "transformers/HexCodec.h"
#include "transformers/PendingLimit.h"
#include "transformers/RecordTag.h"
#include "utilities/CScopeLock.h"

#include <algorithm>
#include <cstring>

namespace {

// Every occurrence of from in data, left to right without overlap, replaced by to.
std::vector<char> ReplaceBytes(const std::vector<char>& data, const std::vector<uint8_t>& from,
                               const std::vector<uint8_t>& to) {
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

} // namespace

void TransformerBinary::OnInitProperties(CRefPtr<LumicUtilities::IPropertyListCtrl> /*list*/,
                                         LumicUtilities::CPropertyListCtrlMapper& /*mapper*/) {}

std::string TransformerBinary::SaveSettings() {
    std::string record = "bin_v001;";
    record += Settings.Enabled ? "1;" : "0;";
    record += Settings.WaitForNewLine ? "1;" : "0;";
    record += Settings.NewLineSeparator_Hex + ";" + Settings.Binary_Replace_From_Hex + ";" +
              Settings.Binary_Replace_To_Hex;
    return record;
}

void TransformerBinary::LoadSettings(const char* record) {
    const std::vector<std::string> fields = SplitSettings(record ? record : "", ";");
    TransformerBinarySettings settings;
    if (fields.size() >= 6 && RecordTagMatches(fields[0], "bin_v", 1)) {
        settings.Enabled = ParseSettingsInt(fields[1]) != 0;
        settings.WaitForNewLine = ParseSettingsInt(fields[2]) == 1;
        settings.NewLineSeparator_Hex = fields[3];
        settings.Binary_Replace_From_Hex = fields[4];
        settings.Binary_Replace_To_Hex = fields[5];
    }
    ApplySettings(settings);
}

void TransformerBinary::ApplySettings(const TransformerBinarySettings& settings) {
    Settings = settings;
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
        // The occurrence that ends furthest right; only bytes from ScanFrom on can begin a new one.
        const auto searchFrom = PendingBytes.begin() + std::min(ScanFrom, PendingBytes.size());
        const auto found = std::find_end(searchFrom, PendingBytes.end(), separator.begin(), separator.end());
        end = found == PendingBytes.end()
                  ? 0
                  : static_cast<size_t>(found - PendingBytes.begin()) + separator.size();
        if (PendingBytes.size() - end > kTransformerPendingLimit)
            end = PendingBytes.size();
    }
    data.assign(PendingBytes.begin(), PendingBytes.begin() + end);
    PendingBytes.erase(PendingBytes.begin(), PendingBytes.begin() + end);
    const size_t n = separator.size();
    ScanFrom = n && PendingBytes.size() >= n ? PendingBytes.size() - (n - 1) : 0;

    if (!Settings.ReplaceFromBytes.empty() && !data.empty())
        data = ReplaceBytes(data, Settings.ReplaceFromBytes, Settings.ReplaceToBytes);
    return true;
}
