#pragma once

#include "utilities/GenericPropertiesCallbackSink.h"

#include <string>
#include <vector>

// A data transformer of the Bridge. Every transformer is held by a shared pointer made for its
// concrete class, so the last owner destroys the concrete object without a virtual destructor here.
class ITransformer : public GenericPropertiesDialog::IGenericPropertiesCallbackSink {
public:
    void OnPropertiesOk(CRefPtr<LumicUtilities::IPropertyListCtrl> /*list*/,
                        LumicUtilities::CPropertyListCtrlMapper& /*mapper*/) override {}
    void OnPropertiesCancel(CRefPtr<LumicUtilities::IPropertyListCtrl> /*list*/,
                            LumicUtilities::CPropertyListCtrlMapper& /*mapper*/) override {}
    // 1 text, 2 binary.
    virtual int GetType() = 0;
    // Takes the chunk when enabled; returns IsEnabled.
    virtual bool PutData(const std::vector<char>& chunk) = 0;
    // Replaces data with the output when enabled (true); leaves it untouched otherwise (false).
    virtual bool GetData(std::vector<char>& data) = 0;
    virtual bool IsEnabled() = 0;
    virtual std::string SaveSettings() = 0;
    virtual void LoadSettings(const char* record) = 0;
    // Keeps its place in the interface; nothing calls it.
    virtual void Reserved(CRefPtr<LumicUtilities::IPropertyListCtrl> /*list*/,
                          LumicUtilities::CPropertyListCtrlMapper& /*mapper*/) {}

protected:
    ~ITransformer() = default;
};
