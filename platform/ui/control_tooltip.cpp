// The tool tip control: holds the tool that the pointer rests on and, when popped up, shows that
// tool's text, asking the tool's window for it (TTN_NEEDTEXTA) when the tool gave LPSTR_TEXTCALLBACK.
#include "ui/window.h"
#include "win/tooltip.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace fw::ui {

namespace {

struct ToolTipData : ControlData {
    bool hasTool = false;
    TOOLINFOA tool{};
    std::string text; // the tool's own text, when it gave one
};

std::string AskText(HWND tip, const TOOLINFOA& tool) {
    NMTTDISPINFOA info{};
    info.hdr = NMHDR{tip, tool.uId, TTN_NEEDTEXTA};
    info.lpszText = info.szText;
    info.lParam = tool.lParam;
    SendMessageA(tool.hwnd, WM_NOTIFY, tool.uId, reinterpret_cast<LPARAM>(&info));
    if (!info.lpszText || info.lpszText == LPSTR_TEXTCALLBACKA)
        return std::string();
    if (info.lpszText == info.szText) // the window's answer need not be terminated
        return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
    return info.lpszText;
}

// Shows the text just below the tool; a tool without text shows no tip.
void PopUp(HWND tip, ToolTipData& d) {
    if (!d.hasTool)
        return;
    const std::string text = d.tool.lpszText == LPSTR_TEXTCALLBACKA ? AskText(tip, d.tool) : d.text;
    if (!IsWindow(tip))
        return;
    if (text.empty()) {
        ShowWindow(tip, SW_HIDE);
        return;
    }
    SetWindowTextA(tip, text.c_str());
    RECT place = d.tool.rect;
    MapWindowPoints(d.tool.hwnd, nullptr, reinterpret_cast<POINT*>(&place), 2);
    const int width = static_cast<int>(text.size()) * 6 + 8;
    SetWindowPos(tip, HWND_TOP, place.left, place.bottom + 2, width, 19, SWP_NOACTIVATE);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
}

} // namespace

LRESULT CALLBACK ToolTipProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    ToolTipData& d = DataOf<ToolTipData>(*w);
    switch (message) {
    case TTM_ADDTOOLA: {
        const auto* tool = reinterpret_cast<const TOOLINFOA*>(lParam);
        if (!tool)
            return FALSE;
        d.tool = *tool;
        d.hasTool = true;
        const bool own =
            tool->lpszText && tool->lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(tool->lpszText);
        d.text = own ? tool->lpszText : "";
        return TRUE;
    }
    case TTM_DELTOOLA:
        d.hasTool = false;
        ShowWindow(handle, SW_HIDE);
        return 0;
    case TTM_POPUP:
        PopUp(handle, d);
        return 0;
    case TTM_POP:
        ShowWindow(handle, SW_HIDE);
        return 0;
    case TTM_ACTIVATE:
        if (!wParam)
            ShowWindow(handle, SW_HIDE);
        return 0;
    }
    return ControlDefault(handle, message, wParam, lParam);
}

} // namespace fw::ui
