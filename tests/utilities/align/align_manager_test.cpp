// The layout manager on real window trees: recording, stretched, centred and anchored controls after
// a resize, child dialogs fitted into tab controls, and the unknown-id errors.
#include "utilities/CAlignManager.h"

#include <commctrl.h>
#include <fw/ui_driver.h>

#include <gtest/gtest.h>

namespace {

using LumicUtilities::CAlignManager;

// The dialog starts with a client area of 200 x 100, and the expected rectangles below are worked
// out from that size.
class AlignTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog =
            CreateWindowExA(0, "#32770", "", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        window.Attach(dialog);
        manager.parent = &window;
    }
    void TearDown() override {
        // The handle is released first, so the CWnd does not still hold a destroyed window when
        // its own destructor runs.
        window.Detach();
        DestroyWindow(dialog);
    }
    // Takes edges rather than a size, like the rectangles expected later. A null parent means the
    // dialog, and for a child window the menu argument carries the control id.
    HWND Child(const char* cls, int id, int l, int t, int r, int b, HWND parent = nullptr, DWORD style = 0) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, l, t, r - l, b - t,
                               parent ? parent : dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                               nullptr, nullptr);
    }
    // Call it after the controls exist and before resizing, because the records hold the positions
    // from which later layouts are computed. EnumChildWindows also visits nested children.
    void Record() {
        manager.records.RemoveAll();
        EnumChildWindows(dialog, CAlignManager::EnumChildProc, reinterpret_cast<LPARAM>(&manager));
    }
    void Resize(int width, int height) {
        SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    }
    // Converts the screen rectangle to the parent's client coordinates, the ones a child is
    // created in. Only the corner needs converting, as the size is the same in both.
    static RECT Where(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        POINT p{r.left, r.top};
        ScreenToClient(GetParent(window), &p);
        return RECT{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
    }

    HWND dialog = nullptr;
    CWnd window;
    CAlignManager manager;
    fw::ui::Driver driver;
};

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST_F(AlignTest, RecordsEveryDescendantDisabledAndMovesNothingUntilStretched) {
    Record();
    EXPECT_EQ(manager.records.GetSize(), 0);
    // Aligning with no records must simply do nothing.
    manager.Align();
    // The inner dialog and the edit inside it are both recorded, which with the button makes
    // three.
    HWND inner = Child("#32770", 50, 0, 0, 100, 50, nullptr, DS_CONTROL);
    HWND edit = Child("Edit", 51, 5, 6, 55, 26, inner);
    HWND button = Child("Button", 52, 10, 10, 110, 60);
    Record();
    ASSERT_EQ(manager.records.GetSize(), 3);
    const CAlignManager::WindowControl r = manager.GetControl(51);
    EXPECT_EQ(r.hwnd, edit);
    EXPECT_STREQ(r.className, "Edit");
    ExpectRect(r.control, 5, 6, 55, 26); // in its own parent's coordinates
    // This is the client area of the manager's own dialog, not of the 100 x 50 inner dialog that
    // holds the edit.
    ExpectRect(r.parentClient, 0, 0, 200, 100);
    EXPECT_EQ(r.anchorTop, CAlignManager::Top);
    // By default the right edge is tied to the left side as well, so a control keeps its size.
    EXPECT_EQ(r.anchorRight, CAlignManager::Left);
    EXPECT_FALSE(r.enabled);
    Resize(300, 150);
    manager.Align();
    ExpectRect(Where(button), 10, 10, 110, 60);
}

TEST_F(AlignTest, StretchedControlsKeepTheirDistancesFromAllFourEdges) {
    HWND button = Child("Button", 7, 10, 10, 110, 60);
    Record();
    manager.StretchControl(7);
    Resize(300, 150);
    manager.Align();
    // The right edge stays 90 from the dialog's, 300 - 90 = 210, and the bottom edge 40, 150 - 40
    // = 110.
    ExpectRect(Where(button), 10, 10, 210, 110);
    Resize(100, 50);
    manager.Align();
    // Distances come from the recorded layout, not the previous one: 100 - 90 = 10 and 50 - 40 =
    // 10, which meet the left and top edges.
    ExpectRect(Where(button), 10, 10, 10, 10); // width and height 0
}

TEST_F(AlignTest, CentredAndFarAnchoredEdgesFollowTheClientArea) {
    HWND centred = Child("Button", 8, 90, 10, 110, 20);
    HWND anchored = Child("Button", 9, 10, 30, 110, 40);
    Record();
    // The record is a copy, so the changes count once SetControl stores it.
    auto record = manager.GetControl(8);
    // Giving both edges the same anchor moves them together and keeps the width.
    record.anchorLeft = record.anchorRight = CAlignManager::Center;
    record.enabled = true;
    manager.SetControl(8, record);
    record = manager.GetControl(9);
    record.anchorLeft = record.anchorRight = CAlignManager::Right;
    record.enabled = true;
    manager.SetControl(9, record);
    Resize(301, 100);
    manager.Align();
    ExpectRect(Where(centred), 140, 10, 160, 20); // 301/2 = 150, less 200/2
    // Both edges move by 301 - 200 = 101.
    ExpectRect(Where(anchored), 111, 30, 211, 40);
    // Pushed past the left edge: x is the client's left, the width stays as computed.
    Resize(150, 100);
    manager.Align();
    // The edges come out at 10 - 50 = -40 and 110 - 50 = 60, a width of 100, which is then placed
    // from 0.
    ExpectRect(Where(anchored), 0, 30, 100, 40);
}

TEST_F(AlignTest, DialogRecordsAreNotPlacedAndStaticsAreInvalidated) {
    HWND inner = Child("#32770", 20, 5, 5, 50, 50, nullptr, DS_CONTROL);
    HWND label = Child("Static", 21, 60, 5, 100, 15);
    Record();
    manager.StretchControl(20);
    manager.StretchControl(21);
    Resize(300, 100);
    // Clears what creation and resizing left to be painted, so the update area measured below
    // comes from Align.
    ValidateRect(dialog, nullptr);
    manager.Align();
    // Stretching was requested for the dialog too, but a window of the dialog class keeps its
    // place.
    ExpectRect(Where(inner), 5, 5, 50, 50);
    ExpectRect(Where(label), 60, 5, 200, 15);
    RECT invalid;
    ASSERT_TRUE(GetUpdateRect(dialog, &invalid, FALSE));
    // The invalid area is the label's new rectangle, including the part it grew into.
    ExpectRect(invalid, 60, 5, 200, 15);
}

TEST_F(AlignTest, ChildDialogsAreFittedIntoTheirTabControls) {
    HWND tab = Child("SysTabControl32", 30, 0, 0, 300, 200);
    HWND page = Child("#32770", 31, 0, 0, 10, 10, tab, DS_CONTROL);
    // Its parent is the dialog and not a tab control, so there is nothing to fit it into.
    HWND loose = Child("#32770", 32, 0, 0, 10, 10, nullptr, DS_CONTROL);
    Record();
    manager.Align();
    ExpectRect(Where(page), 2, 22, 298, 198); // no tabs: header extents of 22
    ExpectRect(Where(loose), 0, 0, 10, 10);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("One");
    TabCtrl_InsertItem(tab, 0, &item);
    // Needs no manager: it finds the tab control from the page's own parent.
    CAlignManager::FitToTab(page);
    ExpectRect(Where(page), 2, 25, 298, 198); // one row of tabs 20 high
    manager.fitTabs = false;
    // Puts the page back at its first position, where it must stay now that fitting is off.
    SetWindowPos(page, nullptr, 0, 0, 10, 10, SWP_NOZORDER);
    manager.Align();
    ExpectRect(Where(page), 0, 0, 10, 10);
}

TEST(AlignRulesTest, DisplayAreaFollowsTheSideOfTheTabs) {
    const RECT a{0, 0, 300, 200};
    const RECT tab{2, 2, 62, 22}; // 60 wide, 20 high
    // Sides without tabs are inset by 2. The far sides are measured back from the edge: 200 - 45 =
    // 155 at the bottom and 300 - 125 = 175 on the right.
    struct Case {
        DWORD style;
        RECT expected;
    } cases[] = {
        {0x00, {2, 45, 298, 198}},  // on top, two rows: 20 x 2 + 5
        {0x02, {2, 2, 298, 155}},   // at the bottom
        {0x80, {125, 2, 298, 198}}, // on the left: 60 x 2 + 5
        {0x82, {2, 2, 175, 155}},   // on the right; the bottom edge tests 0x02 alone
        {0x200, {2, 45, 298, 198}}, // other bits do not count
    };
    for (const Case& c : cases) {
        const RECT r = CAlignManager::TabDisplayArea(a, 3, tab, 2, c.style);
        // ExpectRect reports failures at its own lines, so the trace tells which style failed.
        SCOPED_TRACE(c.style);
        ExpectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
    // Without tabs the empty rectangle is not used; the fixed 22 applies to the side the style
    // names, here the left.
    ExpectRect(CAlignManager::TabDisplayArea(a, 0, RECT{}, 0, 0x80), 22, 2, 298, 198);
}

TEST_F(AlignTest, ReplacedRecordsGoLastAndUnknownIdsAreReported) {
    Child("Button", 1, 0, 0, 10, 10);
    Child("Button", 2, 0, 20, 10, 30);
    Record();
    // Storing a record removes the old one and appends the new, so the count stays and positions
    // shift. Do not keep an index across SetControl.
    manager.SetControl(1, manager.GetControl(1));
    ASSERT_EQ(manager.records.GetSize(), 2);
    EXPECT_EQ(manager.records[1].id, 1);
    // One answer for each of the three failing calls, queued beforehand because a message box
    // blocks until it is answered.
    driver.AnswerNextMessageBox(IDOK);
    driver.AnswerNextMessageBox(IDOK);
    driver.AnswerNextMessageBox(IDOK);
    const auto empty = manager.GetControl(99);
    EXPECT_EQ(empty.hwnd, nullptr);
    EXPECT_EQ(empty.id, 0);
    manager.SetControl(99, empty);
    // The lookup goes through GetControl, so the error carries that method's text and appears
    // once.
    manager.StretchControl(99);
    EXPECT_EQ(manager.records.GetSize(), 2);
    EXPECT_EQ(driver.MessageBoxes(),
              (std::vector<std::string>{
                  "CAlignManager::WindowControl CAlignManager::GetControl - unknown control",
                  "void CAlignManager::SetControl - unknown control",
                  "CAlignManager::WindowControl CAlignManager::GetControl - unknown control"}));
}

TEST_F(AlignTest, TheInnerEditOfAComboBoxIsPassedOverByItsId) {
    HWND combo = Child("ComboBox", 40, 0, 0, 100, 100, nullptr, CBS_DROPDOWN);
    // Shares the id 1001 with the edit that the combo box creates inside itself; a lookup must
    // return this one.
    HWND edit = Child("Edit", 1001, 0, 30, 100, 50);
    Record();
    // Confirms that the inner edit exists, since without it there would be no clash of ids to
    // test.
    ASSERT_NE(GetDlgItem(combo, 1001), nullptr);
    EXPECT_EQ(manager.GetControl(1001).hwnd, edit);
}

} // namespace
