// The class library's common dialogs: open or save a file, choose a colour.
#pragma once

#include "afxwin.h"

#include <commdlg.h>

#include <string>

class FW_API CFileDialog : public CDialog {
public:
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                         CWnd* parent = nullptr);
    // IDOK with the chosen path, IDCANCEL when cancelled or nobody could answer.
    INT_PTR DoModal() override;
    CString GetPathName() const { return CString(m_file); }
    CString GetFileName() const;
    CString GetFileExt() const;

    OPENFILENAMEA m_ofn;

private:
    BOOL m_open;
    char m_file[MAX_PATH * 4];
    std::string m_filter; // the "|"-separated filter with its separators made zeros
};

class FW_API CColorDialog : public CDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }

    CHOOSECOLORA m_cc;

private:
    COLORREF m_custom[16];
};
