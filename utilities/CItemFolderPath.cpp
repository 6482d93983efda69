/*
 * Lets the user pick a folder, starting from the row's current text; any result but 1 leaves the
 * row as it was.
 */
#include "utilities/CItemFolderPath.h"

#include "utilities/CDirDialog.h"
#include "utilities/CPropertyItem.h"

namespace LumicUtilities {

void CItemFolderPath::OnButton() {
    if (!item)
        return;
    CDirDialog dialog;
    dialog.title = "Select folder";
    dialog.startFolder = item->text.c_str();
    if (dialog.DoModal() != 1)
        return;
    item->text = static_cast<const char*>(dialog.path);
    item->value = PropertyValue(item->text.c_str());
}

} // namespace LumicUtilities
