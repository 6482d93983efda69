#pragma once

#include <afxcmn.h>
#include <afxwin.h>

namespace LumicUtilities {

// A report-view list that paints its rows itself, each in the text and background colours its owner
// chooses, off screen and without erasing first, so that a list refreshed often does not flicker.
class CColorListCtrl : public CListCtrl {
public:
    class ICallback {
    public:
        // Called with both colours set to their defaults; may overwrite either.
        virtual void GetRowColors(CColorListCtrl* list, int item, COLORREF* textColor,
                                  COLORREF* backColor) = 0;

    protected:
        ~ICallback() = default;
    };

    enum : COLORREF { SelectedBackground = 0xC8FAC8, Background = 0xFFFFFF, Text = 0x000000 };

    CColorListCtrl();
    ~CColorListCtrl() override;

    void DrawItem(LPDRAWITEMSTRUCT draw) override;

    CRect paintArea;
    ICallback* callback = nullptr;
    float rowHeightFactor = 1.0f;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    afx_msg void MeasureItem(LPMEASUREITEMSTRUCT measure);
    DECLARE_MESSAGE_MAP()
};

} // namespace LumicUtilities
