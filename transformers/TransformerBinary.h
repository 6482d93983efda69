#pragma once

#include "transformers/ITransformer.h"
#include "transformers/TransformerBinarySettings.h"
#include "utilities/ILockable.h"

#include <cstdint>
#include <string>
#include <vector>

// Collects bytes, optionally holds back everything after the last separator sequence, and replaces
// every occurrence of one byte sequence by another.
class TransformerBinary : LumicUtilities::ILockable, public ITransformer {
public:
    void OnInitProperties(CRefPtr<LumicUtilities::IPropertyListCtrl> list,
                          LumicUtilities::CPropertyListCtrlMapper& mapper) override;
    int GetType() override { return 2; }
    bool PutData(const std::vector<char>& chunk) override;
    bool GetData(std::vector<char>& data) override;
    bool IsEnabled() override { return Settings.Enabled; }
    std::string SaveSettings() override;
    void LoadSettings(const char* record) override;

    void ApplySettings(const TransformerBinarySettings& settings);

    const TransformerBinarySettings& GetSettings() const { return Settings; }

private:
    TransformerBinarySettings Settings;
    // Of the chunk's own type, so that handing all of it out is a swap rather than a copy.
    std::vector<char> PendingBytes;
    // PendingBytes holds no separator starting before this offset, so a search stops here.
    size_t ScanFrom = 0;
};
