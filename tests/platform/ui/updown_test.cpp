/*
 * Drives an up-down control that has taken an edit as its buddy, by messages, by keys and through
 * the CSpinButtonCtrl wrapper. The position is kept in step with the buddy: setting it writes the
 * edit's text, and asking for it reads back what the edit holds. The fixture supplies one edit and
 * spin pair under a common parent, and the key test builds a further pair for each of its cases.
 * In each pair the edit has to exist before the spin, since the spin picks its buddy at creation.
 */
#include <afxcmn.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

namespace {

std::string TextOf(HWND window) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// An edit with an up-down control that takes it as its buddy, as dialog templates place them.
struct UpDownFixture : ::testing::Test {
    // UDS_AUTOBUDDY takes the window just before the control in z-order, so the edit is created
    // first.
    void SetUp() override {
        parent = CreateWindowExA(0, "#32769", "", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                 nullptr);
        edit = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 0, 60, 20, parent, reinterpret_cast<HMENU>(1),
                               nullptr, nullptr);
        spin = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | UDS_AUTOBUDDY | UDS_SETBUDDYINT, 60, 0, 16,
                               20, parent, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    }
    // The edit and the spin go with their parent, so neither needs a call of its own.
    void TearDown() override { DestroyWindow(parent); }
    HWND parent = nullptr, edit = nullptr, spin = nullptr;
};

TEST_F(UpDownFixture, PositionIsClampedAndShownInTheBuddy) {
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), edit);
    SendMessageA(spin, UDM_SETRANGE32, 0, 10000);
    const std::pair<int, int> cases[] = {{25, 25}, {-5, 0}, {20000, 10000}, {10000, 10000}};
    for (const auto& [asked, kept] : cases) {
        SendMessageA(spin, UDM_SETPOS32, 0, asked);
        EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), kept) << asked;
        EXPECT_EQ(TextOf(edit), std::to_string(kept));
    }
    // Starting from -1, a low of 0 can only come from the message having written it.
    int low = -1, high = -1;
    SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10000);
}

TEST_F(UpDownFixture, ANumberTypedInTheBuddyIsThePosition) {
    SendMessageA(spin, UDM_SETRANGE32, 0, 100);
    // The text changes behind the control's back, so a right answer means that UDM_GETPOS32 reads
    // the buddy.
    SetWindowTextA(edit, "42");
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 42);
    SetWindowTextA(edit, "4,000");
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 100) << "thousands separators dropped, then clamped";
}

// Up moves towards the maximum, whichever way the range runs; UDS_WRAP goes round at the ends.
TEST_F(UpDownFixture, ArrowKeysOnTheControlAndOnItsBuddyStepThePosition) {
    struct Case {
        DWORD extraStyle;
        int lower, upper, start;
        int key;
        int expected;
    };
    // In the last case the range runs from 10 down to 0, so Up heads for 0 and turns 5 into 4.
    const Case cases[] = {
        {0, 0, 10, 5, VK_UP, 6},         {0, 0, 10, 10, VK_UP, 10},         {0, 0, 10, 0, VK_DOWN, 0},
        {UDS_WRAP, 0, 10, 10, VK_UP, 0}, {UDS_WRAP, 0, 10, 0, VK_DOWN, 10}, {0, 10, 0, 5, VK_UP, 4},
    };
    for (const Case& c : cases) {
        // This new edit directly precedes the new control, which therefore buddies with it and not
        // with the fixture's edit.
        HWND own = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 30, 60, 20, parent, reinterpret_cast<HMENU>(3),
                                   nullptr, nullptr);
        HWND arrows = CreateWindowExA(
            0, UPDOWN_CLASSA, "", WS_CHILD | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | c.extraStyle,
            60, 30, 16, 20, parent, reinterpret_cast<HMENU>(4), nullptr, nullptr);
        SendMessageA(arrows, UDM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
        // The position is set again for each target, so the key sent to the buddy starts from the
        // same place as the one sent to the control.
        for (HWND target : {arrows, own}) {
            SendMessageA(arrows, UDM_SETPOS32, 0, c.start);
            SendMessageA(target, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1);
            EXPECT_EQ(TextOf(own), std::to_string(c.expected))
                << c.lower << ".." << c.upper << " from " << c.start;
        }
        // Gone, the control no longer takes its buddy's keys.
        DestroyWindow(arrows);
        // In the first case a step still taken here would turn 6 into 7.
        SendMessageA(own, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1);
        EXPECT_EQ(TextOf(own), std::to_string(c.expected));
        DestroyWindow(own);
    }
}

TEST_F(UpDownFixture, WrapperSetsRangeAndPosition) {
    CSpinButtonCtrl wrapper;
    wrapper.Attach(spin);
    wrapper.SetRange(1, 60);
    wrapper.SetPos(30);
    // The position is in the low word; the high word is kept for an error flag, so it is masked
    // off.
    EXPECT_EQ(wrapper.GetPos() & 0xFFFF, 30);
    EXPECT_EQ(TextOf(edit), "30");
    // Detaching leaves the window to TearDown, which destroys it with its parent.
    wrapper.Detach();
}

} // namespace
