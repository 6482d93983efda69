#pragma once

#include <afxwin.h>

#include <shlobj.h>

namespace LumicUtilities {

// Lets the user choose a folder in the shell's folder browser, with a "Create..." button that makes a
// new folder under the selected one and selects it.
class CDirDialog : public CWnd {
public:
    enum { IDC_CREATE = 666 };

    CDirDialog();
    ~CDirDialog() override;

    // 1 with path set when a folder was chosen, 0 otherwise.
    int DoModal();
    static int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM param, LPARAM data);

    CString path;
    CString root;
    CString startFolder;
    CString title;
    int image = 0;
    CButton createButton;
    CString currentPath;
    CWnd* tree = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnInitialized(HWND window);
    void OnSelectionChanged(LPCITEMIDLIST item);
    LRESULT OnCreateFolder();
    // The new folder's path, or empty when there is no selected folder to put it under.
    CString NewFolderPath(const CString& name) const;
    void RefreshTree();
};

} // namespace LumicUtilities
