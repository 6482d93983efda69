// CFileDialog and CColorDialog on the common dialogs.
#include <afxdlgs.h>

#include <algorithm>
#include <cstring>

// m_ofn points into this object's own m_file and m_filter, so a memberwise copy would still point
// at the source. The default extension is kept as a bare pointer and must stay valid until DoModal
// returns.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : m_ofn{}, m_open(openFileDialog), m_file{} {
    m_pParentWnd = parent;
    // m_file starts zeroed and its last byte is never written, so an overlong name is cut but
    // still terminated.
    if (fileName)
        std::strncpy(m_file, fileName, sizeof m_file - 1);
    if (filter) {
        m_filter = filter;
        for (char& c : m_filter)
            if (c == '|')
                c = '\0';
        // The list must end in an empty string: "Text|*.txt" becomes "Text", NUL, "*.txt", NUL,
        // and c_str adds the closing NUL.
        m_filter += '\0';
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = sizeof m_file;
    m_ofn.lpstrDefExt = defaultExtension;
    m_ofn.lpstrFilter = filter ? m_filter.c_str() : nullptr;
    m_ofn.Flags = flags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : GetActiveWindow();
    const BOOL chosen = m_open ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

// Cuts after the last slash of either kind. With no slash both searches give -1, so Mid(0) returns
// the whole path.
CString CFileDialog::GetFileName() const {
    const CString path(m_file);
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return path.Mid(slash + 1);
}

// Searches the bare name, so a dot in a folder does not count: "a.b/notes" has no extension, and
// "x.tar.gz" gives "gz".
CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

// The custom colours live in this object, so they last only as long as it does.
CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : m_cc{}, m_custom{} {
    m_pParentWnd = parent;
    m_cc.lStructSize = sizeof m_cc;
    m_cc.rgbResult = initial;
    m_cc.lpCustColors = m_custom;
    m_cc.Flags = flags | (initial ? CC_RGBINIT : 0);
}

INT_PTR CColorDialog::DoModal() {
    m_cc.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : GetActiveWindow();
    return ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
