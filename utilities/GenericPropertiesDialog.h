#pragma once

#include "common/CRefPtr.h"
#include "utilities/CPropertyListCtrlMapper.h"
#include "utilities/IPropertyListCtrl.h"

#include <afxdialogex.h>

// A modal dialog with one property grid in which a client edits its settings: the client binds its
// variables to rows when the dialog opens; OK writes the rows back into them, Cancel writes nothing.
class GenericPropertiesDialog : public CDialogEx {
public:
    // The client's side.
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

    enum { IDD = 152, IDC_PROPERTY_LIST = 1019 };

    GenericPropertiesDialog(IGenericPropertiesCallbackSink* sink, CWnd* parent);
    ~GenericPropertiesDialog() override;

    BOOL OnInitDialog() override;

    CRefPtr<LumicUtilities::IPropertyListCtrl> list;
    LumicUtilities::CPropertyListCtrlMapper mapper;
    IGenericPropertiesCallbackSink* sink;

protected:
    afx_msg void OnBnClickedOk();
    afx_msg void OnBnClickedCancel();
    DECLARE_MESSAGE_MAP()
};
