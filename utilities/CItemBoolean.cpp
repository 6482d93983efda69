/*
 * Offers false and then true as the row's choices, or nothing without a row.
 */
#include "utilities/CItemBoolean.h"

#include "utilities/CPropertyItem.h"

namespace LumicUtilities {

void CItemBoolean::Init() {
    if (!item)
        return;
    item->AddChoice(PropertyValue::OfBool(false));
    item->AddChoice(PropertyValue::OfBool(true));
}

} // namespace LumicUtilities
