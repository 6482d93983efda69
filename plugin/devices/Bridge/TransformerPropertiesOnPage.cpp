#include "plugin/devices/Bridge/TransformerPropertiesOnPage.h"

void EditTransformerProperties(ITransformer& /*transformer*/, CWnd* /*page*/) {
    // Not wired yet: the generic properties dialog is still being built.
}
