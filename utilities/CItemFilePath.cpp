/*
 * Lets the user pick a file for the row; cancelling leaves text and value untouched.
 */
#include "utilities/CItemFilePath.h"

#include "utilities/CPropertyItem.h"
#include "utilities/PathFunctions.h"

#include <afxdlgs.h>

namespace LumicUtilities {

void CItemFilePath::OnButton() {
    if (!item)
        return;
    CFileDialog dialog(TRUE, "*.*", nullptr, OFN_HIDEREADONLY, "*.*|*.*||",
                       CWnd::FromHandle(GetActiveWindow()));
    // The dialog only gets a pointer into this string, so it has to live until DoModal returns.
    const std::string folder = GetPathDirectory(item->text.c_str());
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal() != IDOK)
        return;
    const CString chosen = dialog.GetPathName();
    item->text = static_cast<const char*>(chosen);
    item->value = PropertyValue(item->text.c_str());
}

} // namespace LumicUtilities
