/*
 * Hosts dialog pages that keep their controls arranged as the window changes size. OnInitDialog
 * hands every child window to the layout, and WindowProc realigns them after the default handling.
 * Pages driven by a timer go through RefreshingWindowProc instead, which ends in the same path.
 */
#include "plugin/devices/CGenericPage.h"

CGenericPage::CGenericPage() {}

CGenericPage::~CGenericPage() {}

BOOL CGenericPage::CreatePage(UINT templateId) {
    CWnd* parent = AfxGetMainWnd();
    if (!parent)
        parent = CWnd::FromHandle(::GetActiveWindow());
    return Create(templateId, parent);
}

BOOL CGenericPage::OnInitDialog() {
    CDialog::OnInitDialog();
    layout.fitTabs = true;
    layout.parent = this;
    layout.records.RemoveAll();
    ::EnumChildWindows(m_hWnd, &LumicUtilities::CAlignManager::EnumChildProc,
                       reinterpret_cast<LPARAM>(&layout));
    layout.Align();
    LumicUtilities::CAlignManager::FitToTab(this);
    return TRUE;
}

LRESULT CGenericPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    // WM_SIZE can arrive before OnInitDialog has set the parent, when there is nothing to align
    // yet.
    if ((message == WM_SIZE || message == WM_SHOWWINDOW) && layout.parent)
        layout.Align();
    return result;
}

LRESULT CGenericPage::RefreshingWindowProc(UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR& timer) {
    if (message == WM_TIMER) {
        Refresh();
        return 0;
    }
    if (message == WM_DESTROY) {
        // The caller's timer id is cleared too, so it can't be reused after the window is gone.
        KillTimer(timer);
        timer = 0;
        return CDialog::WindowProc(message, wParam, lParam);
    }
    return CGenericPage::WindowProc(message, wParam, lParam);
}
