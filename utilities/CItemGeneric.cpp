/*
 * Supplies the default drawing that other editors inherit or override. Cells show the row's stored
 * text, while choices are converted from their values at each draw; the rectangles must have been
 * set by the paint beforehand.
 */
#include "utilities/CItemGeneric.h"

#include "utilities/CPropertyItem.h"
#include "utilities/GridPainting.h"

namespace LumicUtilities {

void CItemGeneric::DrawValue(CDC* dc) {
    if (dc && item)
        DrawCellText(dc->GetSafeHdc(), item->text, textRect);
}

void CItemGeneric::DrawButton(CDC* dc) {
    if (!dc)
        return;
    DrawOutlinedBox(dc->GetSafeHdc(), buttonRect, GetSysColor(COLOR_BTNFACE));
    DrawCellText(dc->GetSafeHdc(), "...", buttonRect, DT_CENTER);
}

void CItemGeneric::DrawChoice(CDC* dc, const RECT* rect, const PropertyValue& choice) {
    if (dc && rect)
        DrawCellText(dc->GetSafeHdc(), PropertyValueToText(choice), *rect);
}

} // namespace LumicUtilities
