#pragma once

#include "plugin/CRefPtr.h"

namespace LumicUtilities {
class IPropertyListCtrl;
class CPropertyListCtrlMapper;
} // namespace LumicUtilities

// The clients' side of the generic properties dialog: the interface a client implements to bind its
// settings to the dialog's rows and to hear of OK or Cancel. Clients need only this, not the dialog.
class GenericPropertiesDialog {
public:
    class IGenericPropertiesCallbackSink {
    public:
        // Each call gets its own reference to the grid, released when the argument ends.
        virtual void OnInitProperties(CRefPtr<LumicUtilities::IPropertyListCtrl> list,
                                      LumicUtilities::CPropertyListCtrlMapper& mapper) = 0;
        virtual void OnPropertiesOk(CRefPtr<LumicUtilities::IPropertyListCtrl> list,
                                    LumicUtilities::CPropertyListCtrlMapper& mapper) = 0;
        virtual void OnPropertiesCancel(CRefPtr<LumicUtilities::IPropertyListCtrl> list,
                                        LumicUtilities::CPropertyListCtrlMapper& mapper) = 0;

    protected:
        // Sinks are never deleted through this interface.
        ~IGenericPropertiesCallbackSink() = default;
    };
};
