/*
 * Edits and paints a colour row. The swatch shows the row's colour, and the button replaces both
 * value and text, keeping the two in step.
 */
#include "utilities/CItemColor.h"

#include "utilities/CPropertyItem.h"
#include "utilities/GridPainting.h"

#include <afxdlgs.h>

namespace LumicUtilities {

void CItemColor::Init() {
    // Decided once, from the choices the row has when its editor is created.
    fixedChoices = item && !item->choices.empty() && !item->choicesEditable;
}

void CItemColor::DrawButton(CDC* dc) {
    if (dc && item)
        DrawOutlinedBox(dc->GetSafeHdc(), buttonRect, item->value.colorValue);
}

void CItemColor::OnButton() {
    if (fixedChoices || !item)
        return;
    CColorDialog dialog(item->value.colorValue, 0, CWnd::FromHandle(GetActiveWindow()));
    if (dialog.DoModal() != IDOK)
        return;
    item->value = PropertyValue::OfColor(dialog.GetColor());
    item->text = PropertyValueToText(item->value);
}

void CItemColor::DrawChoice(CDC* dc, const RECT* rect, const PropertyValue& choice) {
    if (!dc || !rect)
        return;
    // The right 30 pixels are kept for the swatch: in a cell from 0 to 100 the text ends at 70 and
    // the swatch spans 71 to 99.
    RECT text = *rect;
    text.right -= 30;
    DrawCellText(dc->GetSafeHdc(), PropertyValueToText(choice), text);
    const RECT swatch{rect->right - 29, rect->top + 1, rect->right - 1, rect->bottom - 1};
    DrawOutlinedBox(dc->GetSafeHdc(), swatch, choice.colorValue);
}

} // namespace LumicUtilities
