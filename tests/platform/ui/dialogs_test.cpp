// Dialogs from templates, the standard controls driven as a person would, and modal answers.
#include "test_dialog_module.h"

#include <commctrl.h>
#include <fw/ui.h>
#include <fw/ui_driver.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fw::ui::Driver;

// What PageProc has seen, in order. The procedure is a plain callback with no link to the fixture,
// so the log is shared by all tests and SetUp clears it.
std::vector<std::string>& Commands() {
    static std::vector<std::string> commands;
    return commands;
}

// Serves the dialogs of these tests. Commands are logged as "id:code", so control 14 sending code
// 0 gives "14:0", and notifications as "notify " and their code.
INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Keeps the creation parameter with the window; the fixture passes 42 and a test reads it
        // back.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        Commands().push_back(std::to_string(LOWORD(wParam)) + ":" + std::to_string(HIWORD(wParam)));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // Only a popup dialog is ended, with the button's id as its result. The page lacks
            // that style, so Enter and Escape on it are logged and it stays open.
            if (GetWindowLongA(dialog, GWL_STYLE) & WS_POPUP)
                EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        Commands().push_back("notify " + std::to_string(static_cast<int>(hdr->code)));
        // A test refuses to leave tab 1.
        if (hdr->code == TCN_SELCHANGING && TabCtrl_GetCurSel(hdr->hwndFrom) == 1) {
            // The return value of a dialog procedure only says that the message was handled. The
            // answer itself goes into DWLP_MSGRESULT, where TRUE forbids the change of tab.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
    }
    return FALSE;
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Commands().clear();
        frame = CreateWindowExA(0, "Static", "frame", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                nullptr);
        page = CreateDialogParamA(uitest::Module(), MAKEINTRESOURCE(200), frame, PageProc, 42);
        ASSERT_NE(page, nullptr);
        // Drops whatever the controls sent while the page was being built, so a test sees only
        // what it causes itself.
        Commands().clear();
    }
    // Destroying the frame destroys the page and other dialogs created as its children.
    void TearDown() override { DestroyWindow(frame); }
    std::string Text(int id) {
        char text[256];
        GetDlgItemTextA(page, id, text, sizeof text);
        return text;
    }
    HWND frame = nullptr;
    HWND page = nullptr;
    Driver driver;
};

TEST_F(DialogsTest, BuildsControlsFromTheTemplateInPixels) {
    EXPECT_EQ(GetWindowLongPtrA(page, DWLP_USER), 42);
    RECT r;
    GetClientRect(page, &r);
    EXPECT_EQ(r.right, 300);  // 200 dialog units at 6 pixels per 4 units
    EXPECT_EQ(r.bottom, 163); // 100 at 13 per 8, rounded
    HWND edit = GetDlgItem(page, 11);
    GetWindowRect(edit, &r);
    POINT p{r.left, r.top};
    // GetWindowRect gives screen coordinates; they are converted so that the position does not
    // depend on where the page lies.
    ScreenToClient(page, &p);
    EXPECT_EQ(p.x, 75);
    EXPECT_EQ(p.y, 7);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(GetFocus(), edit); // the first tab stop
    const std::string tree = Driver::Tree(page);
    EXPECT_NE(tree.find("  Static #10 (6,7 60x13) \"Name\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Button #14 (75,85 90x16) \"Flag\" [ ]"), std::string::npos) << tree;
    // A drop-down combo box holds an edit with the id 1001, as on Windows.
    HWND inner = GetDlgItem(GetDlgItem(page, 16), 1001);
    ASSERT_NE(inner, nullptr);
    char cls[32];
    GetClassNameA(inner, cls, sizeof cls);
    EXPECT_STREQ(cls, "Edit");
}

TEST_F(DialogsTest, TypingHonoursNumberOnlyEditsAndNotifiesChanges) {
    // The control refuses the letter and keeps the digits, so "12a3" becomes "123".
    ASSERT_TRUE(driver.Type(page, 12, "12a3"));
    EXPECT_EQ(Text(12), "123");
    ASSERT_TRUE(driver.Type(page, 11, "a;b"));
    EXPECT_EQ(Text(11), "a;b");
    EXPECT_EQ(Commands().back(), "11:" + std::to_string(EN_CHANGE));
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(page, 12, &ok, TRUE), 123u);
    EXPECT_TRUE(ok);
    // Setting the text directly passes by the filter on typed characters, so "9x" is stored. The
    // conversion then fails as a whole, and only ok tells that 0 from a real zero.
    SetDlgItemTextA(page, 12, "9x");
    EXPECT_EQ(GetDlgItemInt(page, 12, &ok, TRUE), 0u);
    EXPECT_FALSE(ok);
}

TEST_F(DialogsTest, ComboBoxesKeepItemDataAndSearchByPrefixOrExactText) {
    HWND combo = GetDlgItem(page, 13);
    // The order matters for the searches below: COM10 gets index 0, COM1 index 1 and COM3 index 2.
    // The number after "COM" becomes the item data.
    for (const char* name : {"COM10", "COM1", "COM3"}) {
        LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessageA(combo, CB_SETITEMDATA, i, std::atoi(name + 3));
    }
    // With nothing selected the index is CB_ERR, and asking for the data of that index gives
    // CB_ERR too.
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, SendMessageA(combo, CB_GETCURSEL, 0, 0), 0), CB_ERR);
    // Windows' prefix search: "COM1" finds COM10 first; the exact search finds COM1.
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("COM1")),
              0);
    // Starting at -1 searches from the first item. Case is ignored, so "com1" finds index 1, while
    // COM10 does not match because the whole text must agree.
    EXPECT_EQ(
        SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("com1")),
        1);
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("COM7")),
              CB_ERR);
    // The failed search for COM7 leaves the earlier selection in place.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    Commands().clear();
    ASSERT_TRUE(driver.Pick(combo, "COM3"));
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, SendMessageA(combo, CB_GETCURSEL, 0, 0), 0), 3);
    // The four notifications of one pick, from control 13, are compared together with their order.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"13:7", "13:9", "13:8", "13:1"}));
    char text[16];
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "COM3");
    // The driver picks by full text only; "COM" begins all three items and still finds none.
    EXPECT_FALSE(driver.Pick(combo, "COM"));
    EXPECT_NE(Driver::Tree(page).find("items=[\"COM10\"=10, \"COM1\"=1, \"COM3\"=3] sel=2"),
              std::string::npos);
}

TEST_F(DialogsTest, ClicksToggleCheckBoxesAndDisabledControlsRefuseThem) {
    ASSERT_TRUE(driver.Click(page, 14));
    EXPECT_EQ(IsDlgButtonChecked(page, 14), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Commands(), std::vector<std::string>{"14:0"});
    EnableWindow(GetDlgItem(page, 15), FALSE);
    EXPECT_FALSE(driver.Click(page, 15));
    EXPECT_NE(Driver::Tree(page).find("\"Go...\" disabled"), std::string::npos);
    // The check box itself is not hidden, but a control in a hidden page cannot be clicked.
    ShowWindow(page, SW_HIDE);
    EXPECT_FALSE(driver.Click(page, 14));
}

TEST_F(DialogsTest, EnterAndEscapeBecomeTheDialogsCommands) {
    ASSERT_TRUE(driver.PressEnter(GetDlgItem(page, 11)));
    ASSERT_TRUE(driver.PressEscape(GetDlgItem(page, 12)));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"1:0", "2:0"}));
    EXPECT_TRUE(IsWindowVisible(page));
}

TEST_F(DialogsTest, ModalDialogsAskTheDriverAndFailWithoutAnAnswer) {
    std::string typed;
    // The answer is queued first and runs inside DialogBoxParamA, while the dialog is open. It has
    // to read the text before the click, since the click ends the dialog.
    driver.AnswerNextDialog([&](Driver& d, HWND dialog) {
        d.Type(dialog, 20, "hello");
        char text[32];
        GetDlgItemTextA(dialog, 20, text, sizeof text);
        typed = text;
        d.Click(dialog, IDOK);
    });
    EXPECT_EQ(DialogBoxParamA(uitest::Module(), MAKEINTRESOURCE(201), page, PageProc, 0), IDOK);
    EXPECT_EQ(typed, "hello");
    EXPECT_EQ(driver.Dialogs(), std::vector<int>{201});
    // A modal dialog disables its owner while it is open and must enable it again on the way out.
    EXPECT_TRUE(IsWindowEnabled(page));
    // Escape answers through IDCANCEL.
    driver.AnswerNextDialog([](Driver& d, HWND dialog) { d.PressEscape(GetDlgItem(dialog, 20)); });
    EXPECT_EQ(DialogBoxParamA(uitest::Module(), MAKEINTRESOURCE(201), page, PageProc, 0), IDCANCEL);
    // With no answer queued the dialog fails at once instead of waiting.
    EXPECT_EQ(DialogBoxParamA(uitest::Module(), MAKEINTRESOURCE(201), page, PageProc, 0), -1);
    EXPECT_EQ(driver.Unanswered(), 1);
    // An answer that leaves the dialog open fails it too.
    driver.AnswerNextDialog([](Driver&, HWND) {});
    EXPECT_EQ(DialogBoxParamA(uitest::Module(), MAKEINTRESOURCE(201), page, PageProc, 0), -1);
    // No template with this number is expected, so creation itself fails.
    EXPECT_EQ(DialogBoxParamA(uitest::Module(), MAKEINTRESOURCE(999), page, PageProc, 0), -1);
}

TEST_F(DialogsTest, MessageBoxesAreAnsweredInOrder) {
    driver.AnswerNextMessageBox(IDNO);
    EXPECT_EQ(MessageBoxA(page, "Really?", "Q", MB_YESNO), IDNO);
    // Without an answer the result is 0, but the text is still recorded, so a test can see which
    // box came up unexpectedly.
    EXPECT_EQ(MessageBoxA(page, "Unexpected", nullptr, MB_OK), 0);
    EXPECT_EQ(driver.MessageBoxes(), (std::vector<std::string>{"Really?", "Unexpected"}));
    EXPECT_EQ(driver.Unanswered(), 1);
}

// Uses no fixture, because a Driver would stand ready to answer. The earlier responder is put back
// at the end for whatever runs next.
TEST(ResponderTest, WithoutAResponderModalCallsFailAtOnce) {
    auto previous = fw::ui::SetResponder(nullptr);
    EXPECT_EQ(DialogBoxParamA(uitest::Module(), MAKEINTRESOURCE(201), nullptr, PageProc, 0), -1);
    EXPECT_EQ(MessageBoxA(nullptr, "nobody", "x", MB_OK), 0);
    fw::ui::SetResponder(previous);
}

TEST_F(DialogsTest, TabControlsSelectByClickAndLetTheParentRefuse) {
    HWND holder = CreateDialogParamA(uitest::Module(), MAKEINTRESOURCE(202), frame, PageProc, 0);
    HWND tab = GetDlgItem(holder, 30);
    EXPECT_EQ(TabCtrl_GetRowCount(tab), 0);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    for (const char* name : {"One", "Two", "Three"}) {
        // The struct's text pointer is not const because the same struct is also used to read
        // items back.
        item.pszText = const_cast<char*>(name);
        TabCtrl_InsertItem(tab, TabCtrl_GetItemCount(tab), &item);
    }
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
    EXPECT_EQ(TabCtrl_GetRowCount(tab), 1);
    RECT r;
    ASSERT_TRUE(TabCtrl_GetItemRect(tab, 0, &r));
    EXPECT_EQ(r.bottom - r.top, 20);
    Commands().clear();
    ASSERT_TRUE(driver.SelectTab(tab, 1));
    // Leaving tab 0 is allowed, so the question comes first and the notice of the change after it.
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"notify " + std::to_string(static_cast<int>(TCN_SELCHANGING)),
                                        "notify " + std::to_string(static_cast<int>(TCN_SELCHANGE))}));
    // Tab 1 is now current, and PageProc refuses to leave it, so the selection must stay at 1.
    EXPECT_FALSE(driver.SelectTab(tab, 2));
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
    EXPECT_NE(Driver::Tree(holder).find("tabs=[\"One\", \"Two\", \"Three\"] sel=1"), std::string::npos);
}

} // namespace
