#pragma once

#include <afxwin.h>

namespace LumicUtilities {

// A small modal box with one edit field, "OK" and "Cancel", made from a message box whose window it
// takes over while the box is created.
class CInputBox : public CWnd {
public:
    enum { IDC_FIELD = 11476 };

    CInputBox();
    ~CInputBox() override;

    // Runs the box; the caller points text at its own text before and reads it after. Answers result.
    int DoModal(CWnd* owner, LPCSTR caption);

    CButton okButton;
    CButton cancelButton;
    CWnd* parent = nullptr;
    CEdit edit;
    CString* text = nullptr;
    int result = IDCANCEL;
    bool password = false;
    bool multiLine = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCTA createStruct);
    afx_msg LRESULT OnInitDialog(WPARAM wParam, LPARAM lParam);

private:
    void LayOutControls();
    DECLARE_MESSAGE_MAP()
};

} // namespace LumicUtilities
