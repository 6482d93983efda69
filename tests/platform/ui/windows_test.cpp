// Windows: the tree, destruction (also from a window's own handler), geometry, messages and timers.
#include <fw/ui.h>
#include <fw/ui_driver.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The window procedure is a plain callback with no way to the fixture, so it and the tests share
// this one log.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Records what it is sent; a click makes it destroy itself, then touch its own handle again.
LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The name is fetched for the two destruction messages alone; the other entries do not use it.
    char name[64] = "";
    if (message == WM_DESTROY || message == WM_NCDESTROY)
        GetWindowTextA(window, name, sizeof name);
    switch (message) {
    case WM_DESTROY:
        Log().push_back(std::string("destroy ") + name);
        break;
    case WM_NCDESTROY:
        Log().push_back(std::string("ncdestroy ") + name);
        break;
    case WM_TIMER:
        Log().push_back("timer " + std::to_string(wParam));
        break;
    case WM_USER + 1:
        Log().push_back("posted");
        break;
    case WM_LBUTTONUP:
        // WM_DESTROY and WM_NCDESTROY come back through this procedure before the call returns, so
        // their entries precede "gone" in the log.
        DestroyWindow(window);
        Log().push_back(IsWindow(window) ? "still a window" : "gone");
        SetWindowTextA(window, "after"); // a dead handle fails harmlessly
        return 0;
    }
    // Logged messages still get the default handling; only the click returns early, because its
    // window no longer exists.
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A class name can be registered once per process, so a static holds the result, and each
        // test's SetUp asserts it.
        static bool registered = [] {
            WNDCLASSA c{};
            c.lpfnWndProc = Recording;
            c.lpszClassName = "UiTestRecording";
            return RegisterClassA(&c) != 0;
        }();
        ASSERT_TRUE(registered);
        // The log outlives a test, so entries left by the previous one are dropped here.
        Log().clear();
    }
    // Windows are 100 by 50. A parent adds WS_CHILD, and for a child the menu argument carries the
    // control id that GetDlgItem looks for.
    HWND Make(const char* name, HWND parent, int id, DWORD style = WS_VISIBLE, int x = 0, int y = 0) {
        return CreateWindowExA(0, "UiTestRecording", name, style | (parent ? WS_CHILD : 0), x, y, 100, 50,
                               parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
};

// Returning TRUE keeps the enumeration going; FALSE would end it at the first window.
BOOL CALLBACK Collect(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<int>*>(param)->push_back(GetDlgCtrlID(window));
    return TRUE;
}

TEST_F(WindowsTest, EnumeratesEveryDescendantAndFindsDirectChildrenById) {
    HWND top = Make("top", nullptr, 0);
    HWND a = Make("a", top, 1);
    Make("a1", a, 11);
    Make("b", top, 2);
    std::vector<int> ids;
    EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&ids));
    // Window 11 comes between 1 and 2: the walk goes down into a child before it moves on to the
    // next sibling.
    EXPECT_EQ(ids, (std::vector<int>{1, 11, 2}));
    EXPECT_EQ(GetDlgItem(top, 1), a);
    // GetDlgItem looks at direct children only, so 11 is not found from the top, while the
    // driver's Item reaches it.
    EXPECT_EQ(GetDlgItem(top, 11), nullptr);
    EXPECT_EQ(fw::ui::Driver::Item(top, 11), GetDlgItem(a, 11));
    char cls[64];
    // The result is the number of characters copied, without the terminator: "UiTestRecording" has
    // 15.
    EXPECT_EQ(GetClassNameA(a, cls, sizeof cls), 15);
    EXPECT_STREQ(cls, "UiTestRecording");
    // Bringing a child to the top changes the order of enumeration, as on Windows.
    SetWindowPos(GetDlgItem(top, 2), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ids.clear();
    EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&ids));
    // Window 1 moves back together with its own child 11, which stays right behind it.
    EXPECT_EQ(ids, (std::vector<int>{2, 1, 11}));
    DestroyWindow(top);
}

TEST_F(WindowsTest, DestroysParentsFirstAndReleasesChildrenFirst) {
    HWND top = Make("top", nullptr, 0);
    HWND child = Make("child", top, 1);
    ASSERT_TRUE(DestroyWindow(top));
    // WM_DESTROY travels from the parent down, so a parent's handler still finds its children;
    // WM_NCDESTROY travels from the child up.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"destroy top", "destroy child", "ncdestroy child", "ncdestroy top"}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    // A stale handle names nothing, even after its slot is reused.
    HWND next = Make("next", nullptr, 0);
    EXPECT_NE(next, top);
    // If the old handle led to the new window, the answer would be 4, the length of "next".
    EXPECT_EQ(SendMessageA(top, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(top));
    DestroyWindow(next);
}

TEST_F(WindowsTest, AWindowMayDestroyItselfInsideItsOwnHandler) {
    HWND top = Make("top", nullptr, 0);
    HWND child = Make("child", top, 5);
    fw::ui::Driver driver;
    ASSERT_TRUE(driver.Click(child));
    EXPECT_FALSE(IsWindow(child));
    // The last entry shows that the handler ran on after the window had destroyed itself.
    EXPECT_EQ(Log().back(), "gone");
    EXPECT_EQ(GetDlgItem(top, 5), nullptr);
    EXPECT_FALSE(driver.Click(child));
    DestroyWindow(top);
}

TEST_F(WindowsTest, RectanglesConvertBetweenClientAndScreen) {
    HWND top = Make("top", nullptr, 0, WS_VISIBLE | WS_BORDER, 100, 50);
    HWND child = Make("child", top, 1, WS_VISIBLE, 10, 20);
    RECT r;
    GetWindowRect(child, &r);
    // The parent's left edge 100, its border 1 and the child's offset 10 make 111; downwards it is
    // 50 + 1 + 20 = 71.
    EXPECT_EQ(r.left, 111);
    EXPECT_EQ(r.top, 71);
    POINT p{r.left, r.top};
    ScreenToClient(top, &p);
    // The conversion takes off the parent's client origin, 101 and 51, which gives the child's own
    // offsets again.
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    GetClientRect(top, &r);
    // The border takes one pixel on each side: 100 - 2 = 98 and 50 - 2 = 48.
    EXPECT_EQ(r.right, 98);
    EXPECT_EQ(r.bottom, 48);
    MoveWindow(child, 1, 2, -5, 30, TRUE);
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 0); // a negative width comes out empty
    EXPECT_EQ(r.bottom, 30);
    // ShowWindow returns whether the window was visible before, so hiding a visible child gives a
    // nonzero value.
    EXPECT_FALSE(ShowWindow(child, SW_HIDE) == FALSE);
    EXPECT_FALSE(IsWindowVisible(child));
    DestroyWindow(top);
}

TEST_F(WindowsTest, TimersFireFromTheLoopOnTheUiClock) {
    HWND top = Make("top", nullptr, 0);
    fw::ui::Driver driver;
    SetTimer(top, 7, 1000, nullptr);
    driver.AdvanceTime(900);
    EXPECT_TRUE(Log().empty());
    // 900 and 100 together reach the interval of 1000, so the timer is due exactly now.
    driver.AdvanceTime(100);
    EXPECT_EQ(Log(), std::vector<std::string>{"timer 7"});
    driver.AdvanceTime(5000); // late: fires once, not five times
    EXPECT_EQ(Log().size(), 2u);
    KillTimer(top, 7);
    driver.AdvanceTime(5000);
    EXPECT_EQ(Log().size(), 2u);
    SetTimer(top, 8, 100, nullptr);
    // The timer is left running on purpose: destroying its window has to end it. The log is then
    // cleared of the destruction entries, so whatever appears afterwards would come from the
    // timer.
    DestroyWindow(top);
    Log().clear();
    driver.AdvanceTime(1000);
    EXPECT_TRUE(Log().empty());
}

TEST_F(WindowsTest, PostedMessagesReachLiveWindowsOnly) {
    HWND a = Make("a", nullptr, 0);
    HWND b = Make("b", nullptr, 0);
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 1, 0, 0);
    // The message for b is still queued when its window goes.
    DestroyWindow(b);
    Log().clear();
    // Both messages are taken from the queue and counted, though only the one for a reaches a
    // handler.
    EXPECT_EQ(fw::ui::PumpMessages(), 2);
    EXPECT_EQ(Log(), std::vector<std::string>{"posted"});
    DestroyWindow(a);
}

} // namespace
