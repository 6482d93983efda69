#pragma once

#include "utilities/CComboBoxItem.h"
#include "utilities/CVEdit.h"
#include "utilities/IPropertyListCtrlItem.h"
#include "utilities/PropertyEditorKind.h"

#include <memory>
#include <string>
#include <vector>

namespace LumicUtilities {

class CItemGeneric;
class CPropertyListCtrl;

// One row of the property grid: its value, the text the value cell shows, its editor and choices,
// and the in-place edit of its value.
class CPropertyItem : public IPropertyListCtrlItem {
public:
    CPropertyItem(const char* name, CPropertyListCtrl* list);
    ~CPropertyItem() override;
    CPropertyItem(const CPropertyItem&) = delete;
    CPropertyItem& operator=(const CPropertyItem&) = delete;

    const char* GetName() override { return name.c_str(); }
    void SetValue(PropertyValue value) override;
    void SetValueText(const char* text) override;
    void SetReadOnly(bool readOnly) override { this->readOnly = readOnly; }
    void SetDescription(const char* text) override { description = text ? text : ""; }
    void SetEditorKind(int kind) override { editorKind = static_cast<PropertyEditorKind>(kind); }
    void AddChoice(PropertyValue choice) override { choices.push_back(std::move(choice)); }
    void SetChoicesEditable(bool editable) override { choicesEditable = editable; }
    void SelectChoice(int index) override;
    int FindChoiceIndex() override;
    void UpdateText() override { text = PropertyValueToText(value); }

    // The grid's side: the editor is made at the first paint of the value cell.
    void CreateEditor();
    // A click at the point (grid client coordinates) while this row is the edited one.
    void OnClick(POINT point);
    // Closes the open box, taking its text into the value unless Escape is held down.
    void EndEdit();

    PropertyEditorKind editorKind = PropertyEditorKind::Text;
    std::unique_ptr<CItemGeneric> editor;
    bool editorPending = true;
    PropertyValue value;
    std::string name;
    bool readOnly = false;
    CPropertyListCtrl* list;
    std::vector<PropertyValue> choices;
    std::string text;
    std::string description;
    CVEdit editBox;
    CComboBoxItem choiceBox;
    bool choicesEditable = false;

private:
    void OpenChoices();
    void OpenEditBox();
    // Reads the text into the value's type and shows the normalised form.
    void TakeText(const std::string& typed);
};

// An edit ends discarded while Escape is held down (any bit of its key state but the toggle bit).
bool EscapeHeldDown();

} // namespace LumicUtilities
