#pragma once

#include "utilities/CItemGeneric.h"

namespace LumicUtilities {

// A row whose button opens the open-file dialog; the chosen path becomes the row's text value.
class CItemFilePath : public CItemGeneric {
public:
    CItemFilePath() { hasButton = true; }
    void OnButton() override;
};

} // namespace LumicUtilities
