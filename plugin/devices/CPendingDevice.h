#pragma once

#include "plugin/IPelkDevice.h"
#include "plugin/SettingsString.h"

#include <string>

// The framework's share of a device whose own behaviour is not built yet: counted, owned by its
// factory, empty name and settings until a settings text with enough fields is accepted, never started.
class CPendingDevice : public IPelkDevice {
public:
    const char* GetDisplayName() override { return m_displayName.c_str(); }
    int GetActiveLinkCount() override { return 0; }
    const char* GetSettings() override { return m_settings.c_str(); }
    bool SetSettings(const char* settings) override {
        const std::string text = settings ? settings : "";
        const size_t fields = SplitSettings(text).size();
        if (m_exactFields ? fields != m_minimumFields : fields < m_minimumFields)
            return false;
        m_settings = text;
        m_displayName = m_typeName;
        return true;
    }
    bool Start() override { return false; }
    bool Stop() override { return true; }
    int GetStatus() override { return 3; }
    bool IsSpyingSupported() override { return false; }
    bool AddSpy(IDeviceSpyInterface*) override { return false; }
    bool RemoveSpy(IDeviceSpyInterface*) override { return false; }

protected:
    CPendingDevice(const char* typeName, size_t minimumFields, bool exactFields = false)
        : m_typeName(typeName), m_minimumFields(minimumFields), m_exactFields(exactFields) {}

private:
    const char* m_typeName;
    size_t m_minimumFields;
    bool m_exactFields;
    std::string m_displayName;
    std::string m_settings;
};
