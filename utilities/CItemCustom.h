#pragma once

#include "utilities/CItemGeneric.h"

namespace LumicUtilities {

// A row whose value is a client's object: the object says whether there is a button and what it does.
class CItemCustom : public CItemGeneric {
public:
    // Takes a reference of its own to the object.
    explicit CItemCustom(IPropertyCustomValue* value);
    ~CItemCustom() override;
    CItemCustom(const CItemCustom&) = delete;
    CItemCustom& operator=(const CItemCustom&) = delete;
    void OnButton() override;

    IPropertyCustomValue* customValue;
};

} // namespace LumicUtilities
