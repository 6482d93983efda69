#pragma once

#include "utilities/CItemGeneric.h"

namespace LumicUtilities {

// A colour row: a swatch button that opens the colour dialog, unless the row offers only fixed choices.
class CItemColor : public CItemGeneric {
public:
    CItemColor() { hasButton = true; }
    void Init() override;
    void DrawButton(CDC* dc) override;
    void OnButton() override;
    void DrawChoice(CDC* dc, const RECT* rect, const PropertyValue& choice) override;

    bool fixedChoices = false;
};

} // namespace LumicUtilities
