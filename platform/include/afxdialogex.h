// The class library's extended dialog.
#pragma once

#include "afxwin.h"

class FW_API CDialogEx : public CDialog {
public:
    CDialogEx() {}
    explicit CDialogEx(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    // May be called before the window exists: the colour is kept and only the repaint is skipped.
    void SetBackgroundColor(COLORREF color, BOOL repaint = TRUE) {
        m_background = color;
        if (repaint && m_hWnd)
            Invalidate();
    }

protected:
    COLORREF m_background = 0xF0F0F0;
};
