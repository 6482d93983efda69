#include "plugin/devices/Bridge/BridgeEndpointConfig.h"

#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "transformers/TransformerFactory.h"

namespace {

const char kTag[] = "bridge_";
const size_t kTagLength = sizeof(kTag) - 1;

// The version of a tagged first field: every tag taken out, the rest read as a number.
int TagVersion(std::string field) {
    // "bridge_001" becomes "001", which reads as 1. The search resumes where a tag was cut out, so
    // an adjacent one is found too.
    for (size_t at = field.find(kTag); at != std::string::npos; at = field.find(kTag, at))
        field.erase(at, kTagLength);
    return ParseSettingsInt(field);
}

} // namespace

std::string BridgeEndpointConfig::ToString() const {
    return FormatText("bridge_001,%s,%d,%s", StreamSettings.c_str(), ReadOnly ? 1 : 0,
                      TransformerFactory::SaveList(Transformers).c_str());
}

bool BridgeEndpointConfig::FromString(const char* text) {
    const std::vector<std::string> fields = SplitSettings(text ? text : "", ",");
    if (fields[0].compare(0, kTagLength, kTag) == 0) {
        if (TagVersion(fields[0]) != 1)
            return true;
        if (fields.size() != 4)
            return false;
        StreamSettings = fields[1];
        // Just the number 1 means read-only; 0, 2 or text that is no number means writable.
        ReadOnly = ParseSettingsInt(fields[2]) == 1;
        Transformers = TransformerFactory::LoadList(fields[3].c_str());
        return true;
    }
    // The older form leaves Transformers as they were, and ReadOnly too when there is no second
    // field.
    StreamSettings = fields[0];
    if (fields.size() >= 2)
        ReadOnly = ParseSettingsInt(fields[1]) == 1;
    return true;
}
