#pragma once

#include "utilities/CItemGeneric.h"

namespace LumicUtilities {

// A row whose button opens the folder dialog; the chosen path becomes the row's text value.
class CItemFolderPath : public CItemGeneric {
public:
    CItemFolderPath() { hasButton = true; }
    void OnButton() override;
};

} // namespace LumicUtilities
