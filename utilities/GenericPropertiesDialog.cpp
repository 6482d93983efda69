/*
 * Runs a settings dialog around one property grid, with the mapper carrying values between the
 * client's variables and the rows. Opening lets the sink set up rows and bindings, then loads the
 * variables into the grid; OK copies the rows back before telling the sink, and Cancel only tells
 * it.
 */
#include "utilities/GenericPropertiesDialog.h"

#include "utilities/CPropertyListCtrl.h"

BEGIN_MESSAGE_MAP(GenericPropertiesDialog, CDialogEx)
ON_BN_CLICKED(IDOK, OnBnClickedOk)
ON_BN_CLICKED(IDCANCEL, OnBnClickedCancel)
END_MESSAGE_MAP()

GenericPropertiesDialog::GenericPropertiesDialog(IGenericPropertiesCallbackSink* sink, CWnd* parent)
    : CDialogEx(IDD, parent), sink(sink) {}

GenericPropertiesDialog::~GenericPropertiesDialog() {
    // The mapper lets go of the grid first; the dialog's reference is the last one.
    mapper.list.Reset();
    mapper.entries.clear();
    list.Reset();
}

BOOL GenericPropertiesDialog::OnInitDialog() {
    CDialogEx::OnInitDialog();
    auto* grid = new LumicUtilities::CPropertyListCtrl();
    list = CRefPtr<LumicUtilities::IPropertyListCtrl>(grid);
    if (!grid->SubclassDlgItem(IDC_PROPERTY_LIST, this)) {
        // Without the template's list there is no grid to show; the sink still binds into rows.
        AfxMessageBox("The properties dialog has no list control.");
    } else {
        grid->Init();
    }
    list->SetNameColumnPercent(50);
    mapper.list = list;
    if (sink)
        sink->OnInitProperties(list, mapper);
    // Runs after the sink's call because that is where entries get bound; SetProperty adds no row
    // for an unknown name.
    for (MapperEntry& entry : mapper.entries) {
        mapper.VariableToValue(entry.variable, entry.value);
        mapper.list->SetProperty(entry.name.c_str(), entry.value);
    }
    return TRUE;
}

void GenericPropertiesDialog::OnBnClickedOk() {
    for (MapperEntry& entry : mapper.entries) {
        // GetValue ends an open edit first, and entries sharing a name all read the first such
        // row.
        entry.value = mapper.list->GetValue(entry.name.c_str());
        mapper.ValueToVariable(entry.variable, entry.value);
    }
    if (sink)
        sink->OnPropertiesOk(list, mapper);
    CDialogEx::OnOK();
}

void GenericPropertiesDialog::OnBnClickedCancel() {
    if (sink)
        sink->OnPropertiesCancel(list, mapper);
    CDialogEx::OnCancel();
}
