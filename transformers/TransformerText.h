#pragma once

#include "transformers/ITransformer.h"
#include "transformers/TransformerTextSettings.h"
#include "utilities/ILockable.h"

#include <boost/regex.hpp>
#include <optional>
#include <string>

// Collects text, optionally cuts it into lines at a separator (holding back an incomplete last line)
// and rewrites each piece with a regular expression.
class TransformerText : public ITransformer, LumicUtilities::ILockable {
public:
    void OnInitProperties(CRefPtr<LumicUtilities::IPropertyListCtrl> list,
                          LumicUtilities::CPropertyListCtrlMapper& mapper) override;
    int GetType() override { return 1; }
    bool PutData(const std::vector<char>& chunk) override;
    bool GetData(std::vector<char>& data) override;
    bool IsEnabled() override { return Settings.Enabled; }
    std::string SaveSettings() override;
    void LoadSettings(const char* record) override;

    void ApplySettings(const TransformerTextSettings& settings);
    std::string RegexReplace(const char* piece, const char* pattern, const char* format);

    const TransformerTextSettings& GetSettings() const { return Settings; }
    const std::string& GetEffectiveSeparator() const { return EffectiveSeparator; }

private:
    // Appends the replacement of one piece, up to its first zero byte.
    void AppendReplaced(const char* begin, const char* end, const char* pattern, const char* format,
                        std::string& out);

    TransformerTextSettings Settings;
    std::string PendingText;
    std::string EffectiveSeparator;
    // PendingText holds no separator starting before this offset, so a search resumes here.
    size_t ScanFrom = 0;
    // The last expression that compiled, kept until the pattern text changes.
    std::string CompiledPattern;
    std::optional<boost::regex> CompiledExpression;
};
