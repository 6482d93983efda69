#pragma once

#include <afxgdiobjects.h>
#include <afxwin.h>

namespace LumicUtilities {

// An off-screen context that stands in for a target context while painting and copies what was drawn
// to the target, in one step, when it is destroyed.
class CMemDC : public CDC {
public:
    // Covers the area (in the target's logical coordinates), or the target's clip box without one.
    explicit CMemDC(CDC* target, const RECT* area = nullptr);
    ~CMemDC() override;

    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }

private:
    CBitmap bitmap;
    HGDIOBJ previousBitmap = nullptr;
    CDC* target;
    CRect area;
    BOOL offScreen;
};

} // namespace LumicUtilities
