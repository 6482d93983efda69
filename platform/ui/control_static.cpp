// The static control: a text, an icon or a frame.
#include "ui/window.h"

namespace fw::ui {

namespace {
// Answers a static control's messages: it keeps one image handle per window, tells the parent of
// clicks and leaves the rest to ControlDefault.
struct StaticData : ControlData {
    HANDLE image = nullptr;
};
} // namespace

LRESULT CALLBACK StaticProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONUP:
        if ((w->style & SS_NOTIFY) && !(w->style & WS_DISABLED))
            NotifyParent(*w, STN_CLICKED);
        return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam.
        HANDLE image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
        // The previous handle goes back to the caller; nothing is freed here.
        return reinterpret_cast<LRESULT>(std::exchange(DataOf<StaticData>(*w).image, image));
    }
    case STM_GETICON:
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(DataOf<StaticData>(*w).image);
    }
    return ControlDefault(handle, message, wParam, lParam);
}

} // namespace fw::ui
