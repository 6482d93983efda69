#pragma once

#include <afxwin.h>

namespace LumicUtilities {

class CPropertyListCtrl;

// The one-line edit box over a grid row's value cell: Enter and Escape end the edit (and never reach
// the dialog around the grid), and the line of text sits vertically centred in a taller row.
class CVEdit : public CEdit {
public:
    BOOL PreTranslateMessage(MSG* msg) override;

    RECT lowerBand{}; // window coordinates
    RECT upperBand{};
    CPropertyListCtrl* list = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Ends the grid's edit for Enter or Escape; true when the key was one of them.
    bool EndsEdit(UINT message, WPARAM key);
    void CenterLine(RECT& proposed);
    void PaintBands();
};

} // namespace LumicUtilities
