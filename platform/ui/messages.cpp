// Messages: sending, the posted queue, timers on the UI clock, the loop and the default window procedure.
#include "fw/ui.h"
#include "ui/window.h"
#include "win/kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace fw::ui {

namespace {

// Keeps one queue of posted messages, a quit flag and a list of timers, and feeds them to window
// procedures. PostMessageA and PostQuitMessage change the queue under its mutex and wake a waiting
// GetMessageA, while SetTimer fills the list. GetMessageA and PeekMessageA fetch through one
// helper that offers posted messages first, then quit, then due timers. DispatchMessageA passes
// the result to SendMessageA, which runs the subclass chain and the window's own procedure. Timers
// follow a clock that can be moved ahead by hand, so they can come due without waiting.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    DWORD due;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<MSG> messages;
    bool quit = false;
    int quitCode = 0;
};

Queue& TheQueue() {
    return Immortal<Queue>();
}
std::vector<Timer>& Timers() {
    return Immortal<std::vector<Timer>>();
}
// Milliseconds added to the system tick count. Now() is the sum, so message times and timer due
// times move together when the clock is advanced.
std::atomic<DWORD> gClockOffset{0};
std::set<int>& KeysDown() {
    return Immortal<std::set<int>>();
}
// Incremented before use, so the first timer without a window gets 0x7001.
UINT_PTR gNextTimerId = 0x7000;

// A null window accepts every message; otherwise the message must belong to the window or one of
// its children. A filter of 0 and 0 means no filter, not "message 0 only".
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window && !IsChild(window, msg.hwnd))
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Takes the next message for the filter: posted ones first, then a due timer.
bool Take(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    Queue& q = TheQueue();
    {
        // Held only while the queue is searched. Handlers run after the fetch has returned, so
        // they can post again without blocking on this non-recursive mutex.
        std::lock_guard<std::mutex> guard(q.mutex);
        for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
            if (!Matches(*it, window, filterMin, filterMax))
                continue;
            *msg = *it;
            if (remove)
                q.messages.erase(it);
            return true;
        }
        // Reached only when no queued message matched, so quitting waits for the matching messages
        // posted before it. The filter is not applied to quit.
        if (q.quit) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, Now(), {0, 0}};
            if (remove)
                q.quit = false;
            return true;
        }
    }
    if ((filterMin == 0 && filterMax == 0) || (WM_TIMER >= filterMin && WM_TIMER <= filterMax)) {
        const DWORD now = Now();
        for (Timer& t : Timers()) {
            // The signed difference keeps the order right when the tick count wraps: with now
            // 0xFFFFFFF0 and due 0x10 it is -32, so the timer is still pending.
            if (static_cast<int32_t>(now - t.due) < 0)
                continue;
            if (window && t.window != window && !IsChild(window, t.window))
                continue;
            *msg = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {0, 0}};
            // With elapse 100 and due 1000, a fetch at 1350 yields one message and sets the next
            // due time to 1450. A peek without removal leaves the timer due, so the next fetch
            // reports it again.
            if (remove)
                t.due = now + t.elapse; // like Windows, a late timer fires once, not once per period missed
            return true;
        }
    }
    return false;
}

// Real milliseconds until the next timer is due (capped), for a blocking wait.
DWORD UntilNextTimer() {
    // The cap makes a waiting GetMessageA look again at least about every 100 ms, which is how it
    // notices a clock moved by AdvanceClock, since that wakes nobody.
    DWORD best = 100;
    const DWORD now = Now();
    for (const Timer& t : Timers()) {
        int32_t left = static_cast<int32_t>(t.due - now);
        best = std::min<DWORD>(best, left < 0 ? 0 : static_cast<DWORD>(left));
    }
    return best;
}

} // namespace

DWORD Now() {
    return GetTickCount() + gClockOffset.load();
}
void AdvanceClock(DWORD milliseconds) {
    // Fires nothing itself: timers that are now due are found by the next fetch.
    gClockOffset += milliseconds;
}

void KillWindowTimers(HWND window) {
    auto& timers = Timers();
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window; }),
        timers.end());
}

int PumpMessages() {
    int count = 0;
    MSG msg;
    // Bounded, so a handler that keeps posting cannot spin a test forever.
    while (count < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The fetch above cleared the quit flag. Setting it again lets an outer message loop
            // see the quit as well.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++count;
    }
    return count;
}

void SetKeyDown(int virtualKey, bool down) {
    if (down)
        KeysDown().insert(virtualKey);
    else
        KeysDown().erase(virtualKey);
}

} // namespace fw::ui

using namespace fw::ui;

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle); // held, so a window destroyed by its own handler outlives the call
    if (!w || !w->proc) {
        SetLastError(1400);
        return 0;
    }
    // Runs the procedures directly on the caller's stack, ahead of anything still queued.
    return Deliver(w, message, wParam, lParam);
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle is accepted: the message is queued without a window, and a loop can read it
    // before DispatchMessageA drops it.
    if (handle && !IsWindow(handle)) {
        SetLastError(1400);
        return FALSE;
    }
    Queue& q = TheQueue();
    {
        std::lock_guard<std::mutex> guard(q.mutex);
        q.messages.push_back(MSG{handle, message, wParam, lParam, Now(), {0, 0}});
    }
    q.posted.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Queue& q = TheQueue();
    {
        std::lock_guard<std::mutex> guard(q.mutex);
        // Quit is a flag and not a queue entry, so a second call before it is fetched just
        // replaces the exit code.
        q.quit = true;
        q.quitCode = exitCode;
    }
    q.posted.notify_all();
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg)
        return FALSE;
    return Take(msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg)
        return -1;
    Queue& q = TheQueue();
    for (;;) {
        if (Take(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        std::unique_lock<std::mutex> lock(q.mutex);
        // The wait ends on a post, on the next timer's due time or at the cap. Whatever ended it,
        // the loop fetches again, so a spurious wake-up does no harm.
        q.posted.wait_for(lock, std::chrono::milliseconds(UntilNextTimer()));
    }
}

BOOL TranslateMessage(const MSG* msg) {
    // Key presses reach controls as characters too.
    if (!msg || msg->message != WM_KEYDOWN)
        return FALSE;
    const WPARAM key = msg->wParam;
    // For these four keys the virtual-key code equals the character code, so it can be passed on
    // unchanged. The character is sent, not posted, and so arrives before DispatchMessageA
    // delivers the key press.
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB) {
        SendMessageA(msg->hwnd, WM_CHAR, key, msg->lParam);
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    // The fetch put the timer's callback in lParam. When there is one, it replaces the window
    // procedure for this message.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(handle, message, wParam, lParam) : 0;
}

UINT_PTR SetTimer(HWND handle, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (handle && !IsWindow(handle))
        return 0;
    elapse = std::max<UINT>(elapse, 10); // the system's minimum
    auto& timers = Timers();
    // Without a window the caller's id is ignored; the fresh one is returned and is the one
    // KillTimer needs.
    if (!handle)
        id = ++gNextTimerId;
    for (Timer& t : timers) {
        if (t.window == handle && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            // Setting an existing timer again restarts its period from now and adds no second
            // entry.
            t.due = Now() + elapse;
            return handle ? TRUE : id;
        }
    }
    timers.push_back(Timer{handle, id, elapse, proc, Now() + elapse});
    // A window's timer may have id 0; TRUE is returned for it, because 0 means failure.
    return handle ? (id ? id : TRUE) : id;
}

BOOL KillTimer(HWND handle, UINT_PTR id) {
    auto& timers = Timers();
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.window == handle && t.id == id; });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    return TRUE;
}

SHORT GetKeyState(int virtualKey) {
    // The high bit makes the SHORT negative, which is how callers test for a key held down.
    return KeysDown().count(virtualKey) ? static_cast<SHORT>(0x8000) : 0;
}
SHORT GetAsyncKeyState(int virtualKey) {
    return GetKeyState(virtualKey);
}
DWORD GetMessagePos() {
    return 0;
}
LONG GetMessageTime() {
    return static_cast<LONG>(Now());
}
BOOL GetCursorPos(LPPOINT point) {
    if (!point)
        return FALSE;
    *point = POINT{0, 0};
    return TRUE;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    case WM_GETTEXT:
        return CopyOut(w->text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(handle, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        if (!(pos->flags & SWP_NOMOVE))
            SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(pos->x, pos->y));
        // The WM_MOVE handler may have destroyed the window, so it is checked again before its
        // size is reported. WM_SIZE carries the client size, not the outer size in the structure.
        if (!(pos->flags & SWP_NOSIZE) && IsWindow(handle)) {
            RECT client;
            GetClientRect(handle, &client);
            SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        }
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(handle, &ps);
        EndPaint(handle, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    }
    return 0;
}
