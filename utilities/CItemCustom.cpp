/*
 * Lets a client's object drive a row, holding a reference to it from constructor to destructor.
 */
#include "utilities/CItemCustom.h"

#include "utilities/CPropertyItem.h"

namespace LumicUtilities {

CItemCustom::CItemCustom(IPropertyCustomValue* value) : customValue(value) {
    if (customValue) {
        customValue->AddRef();
        // Asked once here; later changes in the object's answers are not noticed.
        hasButton = customValue->HasButton();
        textEditable = customValue->IsTextEditable();
    }
}

CItemCustom::~CItemCustom() {
    if (customValue)
        customValue->Release();
}

void CItemCustom::OnButton() {
    if (!customValue)
        return;
    customValue->Edit();
    if (item)
        item->text = customValue->ToText();
}

} // namespace LumicUtilities
