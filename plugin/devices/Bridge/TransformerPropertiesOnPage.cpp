#include "plugin/devices/Bridge/TransformerPropertiesOnPage.h"

#include "utilities/GenericPropertiesDialog.h"

void EditTransformerProperties(ITransformer& transformer, CWnd* page) {
    // The host calls the page from its own module: the dialog's template is the plug-in's.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    GenericPropertiesDialog dialog(&transformer, page);
    dialog.DoModal();
}
