// The class library on the window system: message maps, modeless and modal dialogs, control
// wrappers, reflected notifications, timers, and objects that end with their windows.
#include "test_dialog_module.h"

#include <afxcmn.h>
#include <afxdialogex.h>
#include <afxwin.h>
#include <fw/ui_driver.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fw::ui::Driver;

// An edit that handles its own change notifications before its dialog does.
class CountingEdit : public CEdit {
public:
    int changes = 0;

protected:
    afx_msg void OnChanged() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

// The dialog passes the change notification back to the control, and this entry handles it there.
// It is then finished, and the dialog's own handler for control 11 is not called.
BEGIN_MESSAGE_MAP(CountingEdit, CEdit)
ON_CONTROL_REFLECT(EN_CHANGE, OnChanged)
END_MESSAGE_MAP()

class TestPage : public CDialogEx {
public:
    // The log is held by reference and must outlive the page, which still writes to it when its
    // window is gone.
    explicit TestPage(std::vector<std::string>& log) : CDialogEx(200), log_(log) {}
    CountingEdit name;
    CComboBox list;
    CButton flag;
    int flagValue = 1;
    // May be set only for a page made with new, as PostNcDestroy then deletes the object.
    bool deleteOnDestroy = false;
    std::vector<std::string>& log_;

protected:
    // Runs in both directions. The first pass ties the three members to their controls and ticks
    // the box, since flagValue starts at 1; a later UpdateData(TRUE) reads the box back into
    // flagValue.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 11, name);
        DDX_Control(dx, 13, list);
        DDX_Control(dx, 14, flag);
        DDX_Check(dx, 14, flagValue);
    }
    BOOL OnInitDialog() override {
        // The base call runs the data exchange that ties list to its control, so it must come
        // before the strings are added.
        CDialogEx::OnInitDialog();
        list.AddString("one");
        list.SetItemData(list.AddString("two"), 2);
        log_.push_back("init");
        return TRUE;
    }
    // The base version is not called, so Enter is logged and the dialog is not closed.
    void OnOK() override { log_.push_back("ok"); }
    // The last call the object gets from its window. The deletion comes at the very end, because
    // no member may be touched after it.
    void PostNcDestroy() override {
        log_.push_back("gone");
        if (deleteOnDestroy)
            delete this;
    }
    afx_msg void OnSize(UINT type, int cx, int cy) {
        CDialogEx::OnSize(type, cx, cy);
        log_.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    afx_msg void OnGo() { log_.push_back("go"); }
    afx_msg void OnNameChanged() { log_.push_back("name changed"); }
    afx_msg void OnPicked() {
        CString text;
        list.GetLBText(list.GetCurSel(), text);
        log_.push_back("picked " + text.str());
    }
    afx_msg void OnTimer(UINT_PTR id) { log_.push_back("timer " + std::to_string(id)); }
    afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) {
        log_.push_back("ping");
        // Adds one so that the caller can tell that both the parameter and the result got through:
        // 41 in, 42 out.
        return static_cast<LRESULT>(wParam) + 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestPage, CDialogEx)
ON_WM_SIZE()
ON_WM_TIMER()
ON_BN_CLICKED(15, OnGo)
ON_EN_CHANGE(11, OnNameChanged)
ON_CBN_SELCHANGE(13, OnPicked)
ON_MESSAGE(WM_APP + 1, OnPing)
END_MESSAGE_MAP()

class Modal : public CDialog {
public:
    Modal() : CDialog(201) {}
    CString typed;

protected:
    // Copies typed into the edit when the dialog opens, and the edit's text into typed when it is
    // accepted.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 20, typed); }
};

class MfcTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Templates are looked up in the current module state, so each test that creates dialogs
        // makes this state current first with AFX_MANAGE_STATE.
        state.resourceHandle = uitest::Module();
        state.moduleName = "ui-tests";
        frame = CreateWindowExA(0, "Static", "frame", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                nullptr);
    }
    void TearDown() override { DestroyWindow(frame); }
    AFX_MODULE_STATE state;
    HWND frame = nullptr;
    std::vector<std::string> log;
    Driver driver;
};

TEST_F(MfcTest, MessageMapsRouteCommandsNotificationsAndMessages) {
    AFX_MANAGE_STATE(&state);
    TestPage page(log);
    ASSERT_TRUE(page.Create(200, CWnd::FromHandle(frame)));
    // The permanent map must lead from the handle to this very object, not to a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandlePermanent(page.m_hWnd), &page);
    EXPECT_EQ(page.flag.GetCheck(), BST_CHECKED);                       // DDX at initialisation
    EXPECT_EQ(log, (std::vector<std::string>{"size 300x163", "init"})); // sized before it is initialised
    log.clear();
    ASSERT_TRUE(driver.Type(page.m_hWnd, 11, "ab"));
    EXPECT_EQ(page.name.changes, 2); // reflected to the control, so the dialog's handler does not run
    ASSERT_TRUE(driver.Pick(page.m_hWnd, 13, "two"));
    ASSERT_TRUE(driver.Click(page.m_hWnd, 15));
    ASSERT_TRUE(driver.PressEnter(page.name.m_hWnd));
    page.SetTimer(9, 100);
    // The driver moves its own clock by one full interval, so the timer fires once without any
    // real wait.
    driver.AdvanceTime(100);
    EXPECT_EQ(page.SendMessage(WM_APP + 1, 41), 42);
    page.MoveWindow(0, 0, 100, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"picked two", "go", "ok", "timer 9", "ping", "size 100x50"}));
    // The box starts ticked, so one click clears it; the member follows only when UpdateData reads
    // the control.
    driver.Click(page.m_hWnd, 14);
    page.UpdateData(TRUE);
    EXPECT_EQ(page.flagValue, 0);
    HWND window = page.m_hWnd;
    page.DestroyWindow();
    // The page is a local object and outlives its window, so it can be checked that its own handle
    // and that of its wrapped edit were cleared.
    EXPECT_EQ(page.m_hWnd, nullptr);
    EXPECT_EQ(page.name.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(log.back(), "gone");
}

TEST_F(MfcTest, AModelessDialogMayDeleteItselfWithItsWindow) {
    AFX_MANAGE_STATE(&state);
    auto* page = new TestPage(log);
    page->deleteOnDestroy = true;
    ASSERT_TRUE(page->Create(200, CWnd::FromHandle(frame)));
    // The handle is saved now because the object will be gone when it is checked. The log belongs
    // to the fixture and stays valid.
    HWND window = page->m_hWnd;
    DestroyWindow(frame); // the parent's end takes the page and its object with it
    // TearDown would otherwise destroy the same handle a second time.
    frame = nullptr;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(log.back(), "gone");
}

TEST_F(MfcTest, DoModalExchangesDataAndAnswersTheButton) {
    AFX_MANAGE_STATE(&state);
    Modal modal;
    // The text makes a round trip: "start" must be in the edit when the answer runs, and Enter
    // accepts the dialog, which brings "edited" back into the member.
    modal.typed = "start";
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        char text[32];
        GetDlgItemTextA(dialog, 20, text, sizeof text);
        EXPECT_STREQ(text, "start");
        d.Type(dialog, 20, "edited");
        d.PressEnter(GetDlgItem(dialog, 20));
    });
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.typed, "edited");
    EXPECT_EQ(modal.m_hWnd, nullptr);
    driver.AnswerNextDialog([](Driver& d, HWND dialog) { d.Click(dialog, IDCANCEL); });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_EQ(modal.DoModal(), -1); // nobody to answer
}

TEST_F(MfcTest, AfxMessageBoxAsksTheResponder) {
    driver.AnswerNextMessageBox(IDYES);
    EXPECT_EQ(AfxMessageBox("Sure?", MB_YESNO), IDYES);
    EXPECT_EQ(driver.MessageBoxes(), std::vector<std::string>{"Sure?"});
}

TEST(CStringTest, FormatsFindsAndTrims) {
    CString s;
    s.Format("COM%d", 12);
    EXPECT_EQ(s, "COM12");
    // Positions count from 0: in "COM12" the "M1" starts at 2, and Mid(3) takes the rest from the
    // "1" on.
    EXPECT_EQ(s.Find("M1"), 2);
    EXPECT_EQ(s.Mid(3), "12");
    EXPECT_EQ(CString("  a b  ").Trim(), "a b");
    CString b;
    std::snprintf(b.GetBuffer(16), 16, "%s", "xyz");
    // The text was written straight into the buffer, so the string has to work out its length
    // again.
    b.ReleaseBuffer();
    EXPECT_EQ(b.GetLength(), 3);
    EXPECT_EQ(b.CompareNoCase("XYZ"), 0);
}

} // namespace

namespace {

TEST(FontsTest, FontsAreDescribedSetOnWindowsAndDeletedWithTheirWrappers) {
    HWND window = CreateWindowExA(0, "Static", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HGDIOBJ handle = nullptr;
    {
        // The wrapper lives in an inner block, so its destructor deletes the font while the copied
        // handle remains for the check below.
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(80, "MS Shell Dlg"));
        LOGFONTA d{};
        ASSERT_EQ(font.GetLogFont(&d), static_cast<int>(sizeof d));
        // The size is in tenths of a point, so 80 is 8 points; at 96 dots per inch that is 8 * 96
        // / 72, or 10.67, rounded to 11. The minus sign marks a character height.
        EXPECT_EQ(d.lfHeight, -11);
        EXPECT_STREQ(d.lfFaceName, "MS Shell Dlg");
        CWnd::FromHandle(window)->SetFont(&font);
        // The two wrappers may be different objects, so their handles are compared.
        EXPECT_EQ(CWnd::FromHandle(window)->GetFont()->m_hObject, font.m_hObject);
        handle = font.m_hObject;
    }
    LOGFONTA gone{};
    EXPECT_EQ(GetObjectA(handle, sizeof gone, &gone), 0);
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    ASSERT_NE(stock, nullptr);
    // Deleting a stock object reports success but must leave it usable, as it belongs to the
    // system.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), stock);
    EXPECT_GT(GetObjectA(stock, sizeof gone, &gone), 0);
    DestroyWindow(window);
}

} // namespace
