#pragma once

#include <afxwin.h>

#include <string>

// The modal dialog that edits one remote host of the UDP Manager page.
class CEditHostDlg : public CDialog {
public:
    enum { IDD = 134, IDC_HOST = 1003, IDC_PORT = 1000 };

    // The longest host the page keeps (the text is read back into a field of 512 bytes).
    static constexpr size_t kMaxHostLength = 511;

    explicit CEditHostDlg(CWnd* parent);

    // Runs on the plug-in's own template, whoever's message loop calls it.
    INT_PTR DoModal() override;

    std::string Host;
    int Port;

protected:
    BOOL OnInitDialog() override;
    // Refuses a host that the device could not read back from the page's text; the dialog stays open.
    void OnOK() override;
};
