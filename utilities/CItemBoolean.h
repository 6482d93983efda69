#pragma once

#include "utilities/CItemGeneric.h"

namespace LumicUtilities {

// A yes/no row: a drop-down offering "no" then "yes".
class CItemBoolean : public CItemGeneric {
public:
    CItemBoolean() { textEditable = false; }
    void Init() override;
};

} // namespace LumicUtilities
