// The folder dialog over the headless shell browser, and its "Create..." button with the input box,
// driven as a person would.
#include "utilities/CDirDialog.h"
#include "utilities/CInputBox.h"

#include <fw/ui_driver.h>
#include <shlobj.h>
#include <win/treeview.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using fw::ui::Driver;
using fw::ui::ModalKind;
using fw::ui::ModalRequest;
using LumicUtilities::CDirDialog;
using LumicUtilities::CInputBox;
namespace fs = std::filesystem;

// Acts on the browser window itself, then answers it (IDOK: press OK on the selection).
using BrowserAction = std::function<INT_PTR(Driver&, ModalRequest&)>;

// Each test gets its own temporary directory with a Data folder in it, and a responder placed in
// front of the one that was installed before. A folder request is first recorded in seen, then
// answered by the test's browser action if one is set, otherwise passed on to the earlier
// responder, which serves the answers queued with AnswerNextFolder.
class DirDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the six X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/fw_dirdialog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directory(dir + "/Data");
        // SetResponder hands back the responder it replaces. The lambda reads driverResponder
        // through this when a request arrives, not when the lambda is made, so assigning the
        // member in the same statement is early enough.
        driverResponder = fw::ui::SetResponder([this](ModalRequest& request) -> INT_PTR {
            if (request.kind == ModalKind::Folder) {
                // The copy is taken before anyone answers, so seen keeps the text and path with
                // which the dialog opened the browser, whatever the answer later writes into the
                // request.
                seen.push_back(request);
                if (browser) {
                    // The member is emptied before the action runs, so one action serves one
                    // folder request. A further request, even one raised while the action is still
                    // running, goes to the earlier responder.
                    BrowserAction action = std::exchange(browser, nullptr);
                    return action(driver, request);
                }
            }
            return driverResponder(request);
        });
    }
    void TearDown() override {
        // The installed lambda holds this, so it has to be taken out before the fixture object is
        // destroyed.
        fw::ui::SetResponder(driverResponder);
        fs::remove_all(dir);
    }

    // The box's own buttons: the message box's button with id IDOK comes first and is hidden.
    static HWND BoxButton(HWND box, const char* text) {
        // Passing the previous hit as the second argument continues the search behind it. Stopping
        // at the first match could return the hidden button, on which a click would not be what a
        // person can do.
        for (HWND b = FindWindowExA(box, nullptr, "Button", text); b;
             b = FindWindowExA(box, b, "Button", text))
            if (IsWindowVisible(b))
                return b;
        // Null means that no visible button carries the text.
        return nullptr;
    }
    static HWND Tree(HWND browser) { return FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr); }
    static std::string Text(HWND window) {
        // Texts longer than 1023 characters come back cut, because GetWindowTextA keeps the last
        // byte for the terminator.
        char text[1024] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    // Presses "Create..." and answers the input box with a name (OK) or with Cancel.
    void CreateFolder(HWND browser, const std::string& name, bool ok = true) {
        // The answer is queued before the button is pressed because the click runs the box modally
        // and returns after it has closed. By then inputBox, its caption and its rectangle have
        // been filled in for the caller to check.
        driver.AnswerNextDialog([this, name, ok](Driver& d, HWND box) {
            inputBox = box;
            inputBoxCaption = Text(box);
            // Caption and rectangle have to be read here, while the box exists; the click below
            // ends it.
            GetWindowRect(box, &inputBoxRect);
            // The name is typed even when Cancel follows, so the Cancel case shows that an entered
            // name is dropped.
            d.Type(box, CInputBox::IDC_FIELD, name);
            d.Click(BoxButton(box, ok ? "OK" : "Cancel"));
        });
        // A failing ASSERT leaves this helper only; the calling browser action carries on with its
        // next statement.
        ASSERT_TRUE(driver.Click(browser, CDirDialog::IDC_CREATE));
    }

    Driver driver;
    fw::ui::Responder driverResponder;
    // Set by a test before DoModal and used up by the next folder request.
    BrowserAction browser;
    std::vector<ModalRequest> seen;
    std::string dir;
    // Kept after the box has closed so that a test can ask whether the window still exists.
    HWND inputBox = nullptr;
    std::string inputBoxCaption;
    RECT inputBoxRect{};
};

// The start folder and the answer differ on purpose: the browser opens on Data and the answer is
// its parent, so a path equal to dir proves that the choice was taken and not the start folder. An
// empty title comes out as "Open", any other is shown as given.
TEST_F(DirDialogTest, ChoosesAFolderFromTheStartFolderAndShowsTheTitle) {
    struct Case {
        const char* title;
        const char* shown;
    } cases[] = {{"", "Open"}, {"Select folder", "Select folder"}};
    for (const Case& c : cases) {
        CDirDialog dialog;
        dialog.title = c.title;
        dialog.startFolder = (dir + "/Data").c_str();
        driver.AnswerNextFolder(dir);
        ASSERT_EQ(dialog.DoModal(), 1) << c.title;
        EXPECT_EQ(std::string(dialog.path), dir);
        EXPECT_EQ(seen.back().text, c.shown);
        EXPECT_EQ(seen.back().path, dir + "/Data") << "the start folder is selected when the browser opens";
    }
}

TEST_F(DirDialogTest, CancellingOrAnUnusableChoiceReturnsZeroAndKeepsThePath) {
    // The first case cancels on a folder that exists, the second accepts one that does not. Both
    // have to give 0 and leave the path set beforehand.
    struct Case {
        std::string answer;
        bool accept;
    } cases[] = {{dir, false}, {dir + "/missing", true}};
    for (const Case& c : cases) {
        CDirDialog dialog;
        dialog.path = "/kept";
        driver.AnswerNextFolder(c.answer, c.accept);
        EXPECT_EQ(dialog.DoModal(), 0) << c.answer;
        EXPECT_EQ(std::string(dialog.path), "/kept");
    }
    // Both queued answers were consumed, so the zeros above come from how the dialog treats the
    // answers and not from a browser that was never shown.
    EXPECT_EQ(driver.UnusedAnswers(), 0u);
}

TEST_F(DirDialogTest, WithoutAFileSystemSelectionNeitherOkNorCreateCanBePressed) {
    CDirDialog dialog; // no start folder: the browser opens on the desktop
    // Both flags start as true, so the checks after DoModal also fail if the action never ran.
    // They are read inside the action because the browser window exists only while it is open.
    bool okEnabled = true, createEnabled = true;
    browser = [&](Driver&, ModalRequest& request) -> INT_PTR {
        okEnabled = IsWindowEnabled(GetDlgItem(request.window, IDOK));
        createEnabled = IsWindowEnabled(GetDlgItem(request.window, CDirDialog::IDC_CREATE));
        return IDCANCEL;
    };
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(createEnabled);
}

// The action presses OK without writing a path into the request. That dialog.path still ends in
// /Data/New therefore shows that creating the folder also moved the selection from Data to the new
// child.
TEST_F(DirDialogTest, CreateMakesTheFolderUnderTheSelectionAndSelectsIt) {
    CDirDialog dialog;
    dialog.startFolder = (dir + "/Data").c_str();
    std::string treeText, treeState;
    HWND browserWindow = nullptr;
    browser = [&](Driver&, ModalRequest& request) -> INT_PTR {
        browserWindow = request.window;
        CreateFolder(request.window, "New");
        // The tree's window text gives the path of the selected folder, which is compared with the
        // full path of the new one below.
        treeText = Text(Tree(request.window));
        // The tree's state is captured as text while the browser is open, since the checks on it
        // run after DoModal has returned.
        treeState = Driver::Tree(Tree(request.window));
        EXPECT_EQ(GetFocus(), Tree(request.window));
        return IDOK; // OK on what is selected now
    };
    ASSERT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(fs::is_directory(dir + "/Data/New"));
    EXPECT_EQ(treeText, dir + "/Data/New");
    EXPECT_EQ(std::string(dialog.path), dir + "/Data/New");
    // The tree was told to look for the new child: collapsed, asked again, expanded.
    EXPECT_NE(treeState.find("collapsed=1 expanded=1 childrenAsked=1"), std::string::npos) << treeState;

    // The box: 300 by 100, centred over the browser, empty message, its own button hidden.
    EXPECT_EQ(inputBoxCaption, "Enter new folder name");
    EXPECT_EQ(inputBoxRect.right - inputBoxRect.left, 300);
    EXPECT_EQ(inputBoxRect.bottom - inputBoxRect.top, 100);
    EXPECT_FALSE(IsWindow(inputBox)) << "the box is gone once it ended";
}

TEST_F(DirDialogTest, InputBoxLayoutAndItsOwnButtonHidden) {
    CWnd owner;
    // The owner covers x 200 to 800 and y 100 to 500, so its centre is at 500, 300. The two
    // centring checks at the end expect the middle of the box there.
    ASSERT_TRUE(
        owner.CreateEx(0, "Static", "owner", WS_POPUP | WS_VISIBLE, 200, 100, 600, 400, nullptr, nullptr));
    // One string serves both ways: the box shows it in the field when it opens and writes the
    // typed text back into it when it ends with OK.
    CString name = "first";
    CInputBox box;
    box.text = &name;
    std::string tree, shownText, selected;
    RECT boxRect{}, ok{}, cancel{}, client{};
    driver.AnswerNextDialog([&](Driver& d, HWND window) {
        tree = Driver::Tree(window);
        GetWindowRect(window, &boxRect);
        GetClientRect(window, &client);
        // The message box's own OK came first and is hidden; the box's "OK" is the visible one.
        HWND own = FindWindowExA(window, nullptr, "Button", nullptr);
        EXPECT_FALSE(IsWindowVisible(own));
        GetWindowRect(BoxButton(window, "OK"), &ok);
        GetWindowRect(BoxButton(window, "Cancel"), &cancel);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        // GetWindowRect gives screen coordinates. Subtracting the screen position of the client
        // area's corner turns both button rectangles into client coordinates, which can then be
        // compared with client.right and client.bottom.
        for (RECT* r : {&ok, &cancel})
            *r = RECT{r->left - origin.x, r->top - origin.y, r->right - origin.x, r->bottom - origin.y};
        HWND field = GetDlgItem(window, CInputBox::IDC_FIELD);
        shownText = Text(field);
        DWORD start = 0, end = 0;
        SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // The selection has to cover the whole initial text, so that a person who starts typing
        // replaces it.
        selected = shownText.substr(start, end - start);
        EXPECT_EQ(Text(GetDlgItem(window, 0xFFFF)), "");
        // One character more than the field takes. The length is read at once, because the next
        // Type replaces the whole content: the name ends up as "second" alone.
        d.Type(field, std::string(65536, 'x'));
        EXPECT_EQ(GetWindowTextLengthA(field), 65535) << "the character after the 65535th is refused";
        d.Type(field, "second");
        // Enter in the field counts as OK, which is why DoModal is expected to return IDOK without
        // a button being pressed.
        d.PressEnter(field);
    });
    EXPECT_EQ(box.DoModal(&owner, "Caption"), IDOK);
    EXPECT_EQ(std::string(name), "second");
    EXPECT_EQ(shownText, "first");
    EXPECT_EQ(selected, "first");
    EXPECT_EQ(boxRect.right - boxRect.left, 300);
    EXPECT_EQ(boxRect.bottom - boxRect.top, 100);
    EXPECT_EQ((boxRect.left + boxRect.right) / 2, 500) << "centred over the owner";
    EXPECT_EQ((boxRect.top + boxRect.bottom) / 2, 300);
    // The buttons are 70 wide with 5 pixels between them, placed around the middle. In a client
    // area 290 wide, mid is 145, OK runs from 70 to 140 and Cancel from 145 to 215.
    const int mid = client.right / 2;
    EXPECT_EQ(ok.right, mid - 5);
    EXPECT_EQ(ok.left, mid - 75);
    EXPECT_EQ(cancel.left, mid);
    EXPECT_EQ(cancel.right, mid + 70);
    EXPECT_EQ(ok.top, client.bottom - 32);
    EXPECT_EQ(cancel.top, client.bottom - 32);
    owner.DestroyWindow();
}

TEST_F(DirDialogTest, CancelOrAnEmptyNameCreatesNothingAndReturnsTheFocusToTheTree) {
    struct Case {
        // "Other" would be a usable name but is cancelled; the empty name is confirmed with OK.
        // Neither may create a folder.
        const char* name;
        bool ok;
    } cases[] = {{"Other", false}, {"", true}};
    for (const Case& c : cases) {
        CDirDialog dialog;
        dialog.startFolder = (dir + "/Data").c_str();
        bool treeFocused = false;
        std::string treeText;
        browser = [&](Driver&, ModalRequest& request) -> INT_PTR {
            CreateFolder(request.window, c.name, c.ok);
            // Focus and selection are read after the input box has closed and before the browser
            // is cancelled, as the tree is gone once DoModal returns.
            treeFocused = GetFocus() == Tree(request.window);
            treeText = Text(Tree(request.window));
            return IDCANCEL;
        };
        EXPECT_EQ(dialog.DoModal(), 0);
        EXPECT_TRUE(treeFocused) << c.name;
        EXPECT_EQ(treeText, dir + "/Data") << "the selection stays";
        // The distance between the two iterators is the number of entries in Data. Zero also rules
        // out a folder made under some other name.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/Data"), fs::directory_iterator{}), 0)
            << c.name;
    }
}

TEST_F(DirDialogTest, RootLimitsTheChoiceAndAnUnreadableRootFailsAtOnce) {
    CDirDialog inside;
    inside.root = (dir + "/Data").c_str();
    driver.AnswerNextFolder(dir); // above the root: the browser cannot select it
    EXPECT_EQ(inside.DoModal(), 0);
    EXPECT_EQ(seen.back().path, dir + "/Data") << "the browser opens on its root";

    CDirDialog missing;
    missing.root = (dir + "/nowhere").c_str();
    // The first dialog has already added a request, so the count is taken just before the second
    // one runs and must not grow.
    const size_t requests = seen.size();
    EXPECT_EQ(missing.DoModal(), 0);
    EXPECT_EQ(seen.size(), requests) << "no browser was shown";
}

TEST_F(DirDialogTest, APathLongerThanTheBuffersIsRefusedNotOverflowed) {
    // A folder whose path does not fit the 260-byte path buffer, and a start path longer than the
    // 5000-byte name buffer.
    std::string deep = dir + "/" + std::string(200, 'a') + "/" + std::string(100, 'b');
    // The path is 24 + 1 + 200 + 1 + 100 = 326 characters, more than the 260-byte buffer holds. It
    // is split over two folders because file systems commonly limit a single name to 255 bytes.
    fs::create_directories(deep);
    CDirDialog dialog;
    dialog.path = std::string(6000, 'p').c_str();
    driver.AnswerNextFolder(deep);
    EXPECT_EQ(dialog.DoModal(), 0);
    // A length of 6000 shows that the refused choice left the old path whole, neither replaced nor
    // cut to a buffer's size.
    EXPECT_EQ(dialog.path.GetLength(), 6000);
}

} // namespace

namespace {

// Each case opens the box without an owner, reads the field's style and both rectangles while the
// box is open, and leaves with Escape.
TEST(InputBoxKinds, PasswordAndMultiLineFieldsTakeTheirStylesAndSizes) {
    // Compared with the plain field, a password field adds ES_PASSWORD and keeps its sizes, while
    // a multi-line field grows from 17 to 102 pixels and its box from 100 to 220.
    struct Case {
        bool password, multiLine;
        DWORD style;
        int boxHeight, fieldHeight;
    } cases[] = {
        {false, false, 0x50810080, 100, 17},
        {true, false, 0x50810080 | ES_PASSWORD, 100, 17},
        {false, true, 0x508100C4, 220, 17 * 6},
    };
    fw::ui::Driver driver;
    for (const Case& c : cases) {
        CString text;
        LumicUtilities::CInputBox box;
        box.text = &text;
        box.password = c.password;
        box.multiLine = c.multiLine;
        DWORD style = 0;
        RECT boxRect{}, field{};
        driver.AnswerNextDialog([&](fw::ui::Driver& d, HWND window) {
            HWND edit = GetDlgItem(window, LumicUtilities::CInputBox::IDC_FIELD);
            style = static_cast<DWORD>(GetWindowLongA(edit, GWL_STYLE));
            GetWindowRect(window, &boxRect);
            GetWindowRect(edit, &field);
            d.PressEscape(edit);
        });
        EXPECT_EQ(box.DoModal(nullptr, "Kinds"), IDCANCEL) << "Escape ends the box without the text";
        // WS_DISABLED is masked out, so the comparison does not depend on whether the field was
        // enabled at that moment.
        EXPECT_EQ(style & ~WS_DISABLED, c.style) << c.password << c.multiLine;
        EXPECT_EQ(boxRect.bottom - boxRect.top, c.boxHeight);
        // The field is as high as the text "1" of the default context font (13) plus 4, six lines when
        // it takes several.
        EXPECT_EQ(field.bottom - field.top, c.fieldHeight);
    }
}

} // namespace
