#pragma once

#include "utilities/CAlignManager.h"

#include <afxwin.h>

// The base of the information pages: records its controls when it is initialised and lays them out
// again whenever it is resized or shown.
class CGenericPage : public CDialog {
public:
    CGenericPage();
    ~CGenericPage() override;

    // Creates the page's window from the template under the thread's main window, or the active window
    // when there is none.
    BOOL CreatePage(UINT templateId);

    LumicUtilities::CAlignManager layout;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The window procedure of a page that refreshes itself from a timer: WM_TIMER refreshes (and goes
    // no further), WM_DESTROY stops the timer first, the rest as WindowProc.
    LRESULT RefreshingWindowProc(UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR& timer);
    virtual void Refresh() {}
};
