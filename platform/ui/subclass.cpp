// The subclass chains of SetWindowSubclass: each procedure hands a message on with DefSubclassProc.
#include "ui/window.h"
#include "win/subclass.h"

#include <algorithm>

namespace fw::ui {

namespace {

// Where each message being delivered stands in its window's chain, innermost call last.
struct Frame {
    HWND window;
    size_t below; // the procedures still to run are those under this index
};
thread_local std::vector<Frame> tFrames;

LRESULT CallFrom(const WindowPtr& w, size_t below, UINT message, WPARAM wParam, LPARAM lParam) {
    below = std::min(below, w->subclasses.size()); // a procedure may have removed itself meanwhile
    if (below == 0)
        return w->proc ? w->proc(w->handle, message, wParam, lParam) : 0;
    const Subclass next = w->subclasses[below - 1];
    tFrames.push_back(Frame{w->handle, below - 1});
    const LRESULT result = next.proc(w->handle, message, wParam, lParam, next.id, next.refData);
    tFrames.pop_back();
    return result;
}

} // namespace

LRESULT Deliver(const WindowPtr& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window->subclasses.empty())
        return window->proc(window->handle, message, wParam, lParam);
    return CallFrom(window, window->subclasses.size(), message, wParam, lParam);
}

} // namespace fw::ui

using namespace fw::ui;

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR subclassId, DWORD_PTR refData) {
    WindowPtr w = Find(window);
    if (!w || !proc)
        return FALSE;
    for (Subclass& s : w->subclasses) {
        if (s.proc == proc && s.id == subclassId) {
            s.refData = refData;
            return TRUE;
        }
    }
    w->subclasses.push_back(Subclass{proc, subclassId, refData});
    return TRUE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR subclassId) {
    WindowPtr w = Find(window);
    if (!w)
        return FALSE;
    auto& list = w->subclasses;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Subclass& s) { return s.proc == proc && s.id == subclassId; });
    if (it == list.end())
        return FALSE;
    list.erase(it);
    return TRUE;
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(window);
    if (!w)
        return 0;
    for (auto frame = tFrames.rbegin(); frame != tFrames.rend(); ++frame)
        if (frame->window == window)
            return CallFrom(w, frame->below, message, wParam, lParam);
    return CallFrom(w, w->subclasses.size(), message, wParam, lParam);
}
