// The class library's tool tips. When the pointer rests on a window, the nearest window up its parent
// chain that has its tool tips on is asked for the tool under the pointer (OnToolHitTest); the
// thread's one tip control, owned by that window, then shows the tool's text. No tool, no tip.
#include <afxwin.h>
#include <fw/ui.h>

namespace {

struct TipState {
    HWND tip = nullptr;
    HWND owner = nullptr;
};
thread_local TipState tTip;

void HideTip() {
    if (IsWindow(tTip.tip))
        SendMessageA(tTip.tip, TTM_POP, 0, 0);
}

CWnd* ToolTipWindow(HWND window) {
    for (HWND h = window; IsWindow(h); h = GetAncestor(h, GA_PARENT)) {
        CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && (w->m_nFlags & WF_TOOLTIPS))
            return w;
        if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return nullptr;
}

// The tip control, made anew when another window shows tips.
HWND TipFor(const CWnd& owner) {
    if (tTip.owner != owner.m_hWnd || !IsWindow(tTip.tip)) {
        if (IsWindow(tTip.tip))
            DestroyWindow(tTip.tip);
        tTip.tip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSA, "",
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, owner.m_hWnd, nullptr,
                                   AfxGetInstanceHandle(), nullptr);
        tTip.owner = owner.m_hWnd;
    }
    return tTip.tip;
}

void OnPointerRest(HWND window, POINT point) {
    CWnd* owner = ToolTipWindow(window);
    if (!owner) {
        HideTip();
        return;
    }
    POINT at = point;
    MapWindowPoints(window, owner->m_hWnd, &at, 1);
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    const INT_PTR id = owner->OnToolHitTest(CPoint(at), &tool);
    if (id == -1) {
        HideTip();
        return;
    }
    if (!tool.hwnd)
        tool.hwnd = owner->m_hWnd;
    HWND tip = TipFor(*owner);
    if (!tip)
        return;
    SendMessageA(tip, TTM_DELTOOLA, 0, 0);
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(tip, TTM_POPUP, 0, 0);
}

const struct Installer {
    Installer() { fw::ui::SetPointerRestHook(&OnPointerRest); }
} gInstaller;

} // namespace

BOOL CWnd::EnableToolTips(BOOL enable) {
    const BOOL was = (m_nFlags & WF_TOOLTIPS) ? TRUE : FALSE;
    if (enable) {
        m_nFlags |= WF_TOOLTIPS;
    } else {
        m_nFlags &= ~static_cast<UINT>(WF_TOOLTIPS);
        if (m_hWnd && tTip.owner == m_hWnd)
            HideTip();
    }
    return was;
}

INT_PTR CWnd::OnToolHitTest(CPoint, TOOLINFOA*) const {
    return -1;
}
