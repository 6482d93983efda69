/*
 * Holds one grid row: its value, the text shown for it, and the editor that draws and changes it.
 * CreateEditor picks the editor from the value's type or the row's kind. OnClick then runs the
 * editor's button or opens a combo box or edit field over the cell, and EndEdit takes the result
 * back through TakeText unless Escape is down. The open boxes point back at the row or its list,
 * so they are destroyed before the row's members.
 */
#include "utilities/CPropertyItem.h"

#include "utilities/CItemBoolean.h"
#include "utilities/CItemColor.h"
#include "utilities/CItemCustom.h"
#include "utilities/CItemFilePath.h"
#include "utilities/CItemFolderPath.h"
#include "utilities/CPropertyListCtrl.h"

namespace LumicUtilities {

namespace {

// A Boolean row stores an Int as a Bool: true exactly for 1.
PropertyValue ForRow(PropertyEditorKind kind, PropertyValue value) {
    if (value.type == PropertyValueType::Int && kind == PropertyEditorKind::Boolean)
        return PropertyValue::OfBool(value == PropertyValue::OfInt(1));
    return value;
}

std::unique_ptr<CItemGeneric> MakeEditor(PropertyEditorKind kind, IPropertyCustomValue* custom) {
    switch (kind) {
    case PropertyEditorKind::FilePath:
        return std::make_unique<CItemFilePath>();
    case PropertyEditorKind::FolderPath:
        return std::make_unique<CItemFolderPath>();
    case PropertyEditorKind::Color:
        return std::make_unique<CItemColor>();
    case PropertyEditorKind::Custom:
        // Without an object to ask there is nothing custom to do: the row edits as text.
        if (custom)
            return std::make_unique<CItemCustom>(custom);
        return std::make_unique<CItemGeneric>();
    case PropertyEditorKind::Boolean:
        return std::make_unique<CItemBoolean>();
    default:
        return std::make_unique<CItemGeneric>();
    }
}

} // namespace

bool EscapeHeldDown() {
    // The lowest bit only tells the toggle state and is masked off: 1 (toggled but up) gives 0,
    // while -127 (down and toggled) gives -128.
    return (GetKeyState(VK_ESCAPE) & ~1) != 0;
}

CPropertyItem::CPropertyItem(const char* name, CPropertyListCtrl* list)
    : name(name ? name : ""), list(list) {}

CPropertyItem::~CPropertyItem() {
    // The boxes go first: they point at this row.
    if (editBox.m_hWnd)
        editBox.DestroyWindow();
    if (choiceBox.m_hWnd)
        choiceBox.DestroyWindow();
}

// Converts according to the editorKind in force now, so the kind has to be set before an Int meant
// as a Boolean. The shown text is not updated here.
void CPropertyItem::SetValue(PropertyValue given) {
    value = ForRow(editorKind, std::move(given));
}

void CPropertyItem::SetValueText(const char* newText) {
    value = PropertyValue(newText);
}

void CPropertyItem::SelectChoice(int index) {
    if (index < 0 || static_cast<size_t>(index) >= choices.size())
        return;
    SetValue(choices[static_cast<size_t>(index)]);
}

// Gives the first of several equal choices, or -1 when the value is not among them.
int CPropertyItem::FindChoiceIndex() {
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == value)
            return static_cast<int>(i);
    return -1;
}

void CPropertyItem::CreateEditor() {
    editorPending = false;
    text = PropertyValueToText(value);
    // These three types override the row's kind; with other types the kind stays, so a text value
    // can still have a file or folder editor.
    if (value.type == PropertyValueType::Color)
        editorKind = PropertyEditorKind::Color;
    else if (value.type == PropertyValueType::Custom)
        editorKind = PropertyEditorKind::Custom;
    else if (value.type == PropertyValueType::Bool)
        editorKind = PropertyEditorKind::Boolean;
    editor = MakeEditor(editorKind, value.customValue);
    // Must precede Init, since the Boolean and colour editors read the row there.
    editor->item = this;
    editor->Init();
}

void CPropertyItem::OnClick(POINT point) {
    if (readOnly || !editor || !list)
        return;
    // The button is tested first, so it works in rows with choices too. The point has to be in
    // list client coordinates, like buttonRect.
    if (editor->hasButton && CRect(editor->buttonRect).PtInRect(point)) {
        editor->OnButton();
        list->EndEdit();
        return;
    }
    if (!choices.empty())
        OpenChoices();
    else if (editor->textEditable)
        OpenEditBox();
}

void CPropertyItem::OpenChoices() {
    CRect rect(editor->textRect);
    rect.bottom += 300; // the height of the dropped list
    // Set before Create, which already sends messages to the new box.
    choiceBox.editor = editor.get();
    choiceBox.item = this;
    choiceBox.list = list;
    const DWORD style =
        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | (choicesEditable ? CBS_DROPDOWN : CBS_DROPDOWNLIST);
    if (!choiceBox.Create(style, rect, list, 0))
        return;
    choiceBox.SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), TRUE);
    // SelectString matches prefixes and starts after the index given: with choices "1" and "10"
    // and the text "1" it picks "10". The exact index found here corrects that to 0.
    int exact = -1;
    for (size_t i = 0; i < choices.size(); ++i) {
        const std::string choiceText = PropertyValueToText(choices[i]);
        // The style has no sorting, so positions in the box equal indexes in choices; EndEdit
        // relies on this.
        choiceBox.AddString(choiceText.c_str());
        if (choiceText == text)
            exact = static_cast<int>(i);
    }
    choiceBox.SelectString(0, text.c_str());
    choiceBox.SetWindowText(text.c_str());
    if (exact >= 0)
        choiceBox.SetCurSel(exact);
}

void CPropertyItem::OpenEditBox() {
    editBox.list = list;
    if (!editBox.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, editor->textRect, list, 0))
        return;
    editBox.SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), TRUE);
    editBox.SetWindowText(text.c_str());
    editBox.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    editBox.SetFocus();
    editBox.SetSel(0, -1);
}

void CPropertyItem::TakeText(const std::string& typed) {
    // The text is then rebuilt from the value, so the row shows what was stored and not the raw
    // typing.
    PropertyValueFromText(typed.c_str(), value);
    text = PropertyValueToText(value);
}

void CPropertyItem::EndEdit() {
    // Read once, so the same decision holds for both boxes.
    const bool discard = EscapeHeldDown();
    if (editBox.m_hWnd) {
        if (!discard) {
            // The typed text has to be fetched before DestroyWindow, which takes it away.
            CString typed;
            editBox.GetWindowText(typed);
            TakeText(static_cast<const char*>(typed));
        }
        editBox.DestroyWindow();
    }
    if (choiceBox.m_hWnd) {
        if (!discard) {
            if (choicesEditable) {
                CString typed;
                choiceBox.GetWindowText(typed);
                TakeText(static_cast<const char*>(typed));
            } else {
                // GetCurSel answers -1 when nothing is selected.
                const int selected = choiceBox.GetCurSel();
                // Left without a choice, the row keeps its value instead of reading an empty text.
                if (selected >= 0 && static_cast<size_t>(selected) < choices.size())
                    TakeText(PropertyValueToText(choices[static_cast<size_t>(selected)]));
            }
        }
        choiceBox.DestroyWindow();
    }
    // Repaints at once, also when no box was open, so changes made by an editor's button show up
    // too.
    if (list && list->m_hWnd)
        list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

} // namespace LumicUtilities
