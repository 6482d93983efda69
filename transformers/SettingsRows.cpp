/*
 * Binds dialog rows to settings fields, choosing the editor by pointer: a non-null flag wins,
 * otherwise the text is bound.
 */
#include "transformers/SettingsRows.h"

#include "utilities/PropertyEditorKind.h"

void BindSettingsRows(LumicUtilities::CPropertyListCtrlMapper& mapper,
                      std::initializer_list<SettingsRow> rows) {
    for (const SettingsRow& row : rows) {
        LumicUtilities::IPropertyListCtrlItem* item =
            row.flag ? mapper.Bind(row.name, row.flag) : mapper.Bind(row.name, row.text);
        // A row without an item gets no editor or help, but the later rows are still bound.
        if (!item)
            continue;
        item->SetEditorKind(
            static_cast<int>(row.flag ? PropertyEditorKind::Boolean : PropertyEditorKind::Text));
        item->SetDescription(row.help);
    }
}
