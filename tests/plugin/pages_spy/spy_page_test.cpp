// The Spy's settings page, made by its factory inside a host window and driven as a person would.
#include "plugin/devices/Spy/CSpy.h"
#include "plugin/devices/Spy/CSpyFactory.h"
#include "plugin/page_support/StreamPageFixture.h"

#include <string>
#include <vector>

namespace {

using fw::ui::Driver;

// Opens the Spy page on a text of the form "stream;index", edits the index in its box and the
// stream through a dialog, and compares the text the page then writes. The page shows the stream
// under a readable name but writes its settings form, so tests check the two separately. Answers
// to dialogs and message boxes are queued before the click that brings them up. Texts the device
// accepts have to come back unchanged, and refused ones leave the page as it is with no text.
enum { kIndex = 1019, kName = 1007, kStreamButton = 1017 };

class SpyPageTest : public fwtest::StreamPageFixture {
protected:
    SpyPageTest() : StreamPageFixture(GetCSpyFactory()) {}
};

TEST_F(SpyPageTest, WithoutATextThePageIsEmpty) {
    HWND window = Open(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), frame);
    EXPECT_EQ(Text(kName), "");
    EXPECT_EQ(Text(kIndex), "");
    // The index box is blank, yet the text carries 0, so the field is present even when nothing
    // was entered.
    EXPECT_EQ(Settings(), ";0");
    const std::string tree = Driver::Tree(window);
    EXPECT_NE(tree.find("\"Index of PELK device to spy on\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Destination stream\""), std::string::npos) << tree;
}

TEST_F(SpyPageTest, ADevicesTextComesBackUnchanged) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"memory:spy-page-a;3", "Memory spy-page-a"},
        {"file:/tmp/spy-page.log;0", "File /tmp/spy-page.log"},
        {"tcp-listen:127.0.0.1:0;12", "TCP server 127.0.0.1:0"},
        {"memory:spy-page-b;-1", "Memory spy-page-b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CSpy device;
        ASSERT_TRUE(device.SetSettings(c.text));
        Open(device.GetSettings());
        EXPECT_EQ(Text(kName), c.name);
        EXPECT_EQ(Settings(), c.text);
        Close();
    }
}

TEST_F(SpyPageTest, ATextTheDeviceRefusesShowsTheDefaults) {
    // The second text has a stream but no index. It is refused as a whole, so the stream's name
    // must not show either.
    for (const char* text : {"", "memory:spy-page-c"}) {
        SCOPED_TRACE(text);
        Open(text);
        EXPECT_EQ(Text(kName), "");
        EXPECT_EQ(Text(kIndex), "");
        EXPECT_EQ(Settings(), ";0");
        Close();
    }
}

TEST_F(SpyPageTest, APersonChoosesTheStreamAndTheDevice) {
    HWND window = Open("memory:spy-page-old;1");
    ASSERT_TRUE(driver.Type(window, kIndex, "4x2")); // the letter is refused
    std::string shown;
    // The last argument receives the text the dialog held before the new stream was typed.
    AnswerStreamDialog("memory:spy-page-new", IDOK, &shown);
    ASSERT_TRUE(driver.Click(window, kStreamButton));
    EXPECT_EQ(shown, "memory:spy-page-old"); // the dialog opens on the page's stream
    EXPECT_EQ(driver.Dialogs(), std::vector<int>{streams::kStreamDialogId});
    EXPECT_EQ(Text(kName), "Memory spy-page-new");
    // Typing replaces the old index 1, and without the refused letter "4x2" leaves 42.
    EXPECT_EQ(Settings(), "memory:spy-page-new;42");
    CSpy device;
    ASSERT_TRUE(device.SetSettings(page->GetSettingsString()));
    EXPECT_EQ(device.GetDeviceIndex(), 42);
    EXPECT_EQ(device.GetStreamSettings(), "memory:spy-page-new");
    EXPECT_EQ(driver.Unanswered(), 0);
}

TEST_F(SpyPageTest, AnIndexThatIsNoNumberIsWrittenAsZero) {
    HWND window = Open("memory:spy-page-g;9");
    // The box can be empty or hold a number too large for an int. 2147483648 is one past the
    // largest int, and it must give 0, not a wrapped or clamped value.
    for (const char* typed : {"", "99999999999", "2147483648"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(driver.Type(window, kIndex, typed));
        EXPECT_EQ(Settings(), "memory:spy-page-g;0");
    }
    // The largest int still fits and is written as typed.
    ASSERT_TRUE(driver.Type(window, kIndex, "2147483647"));
    EXPECT_EQ(Settings(), "memory:spy-page-g;2147483647");
}

TEST_F(SpyPageTest, CancellingTheStreamDialogChangesNothing) {
    HWND window = Open("memory:spy-page-kept;5");
    AnswerStreamDialog("memory:spy-page-other", IDCANCEL);
    ASSERT_TRUE(driver.Click(window, kStreamButton));
    // The second way to cancel is Escape from inside the edit box, again after a new stream has
    // been typed.
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, streams::kStreamSettingsEdit, "memory:spy-page-other");
        d.PressEscape(GetDlgItem(dialog, streams::kStreamSettingsEdit));
    });
    ASSERT_TRUE(driver.Click(window, kStreamButton));
    EXPECT_EQ(driver.Dialogs().size(), 2u);
    EXPECT_EQ(Text(kName), "Memory spy-page-kept");
    EXPECT_EQ(Settings(), "memory:spy-page-kept;5");
}

TEST_F(SpyPageTest, ASeparatorTypedAsTheStreamCannotShiftTheIndex) {
    HWND window = Open("memory:spy-page-d;7");
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        // If this were accepted, the page would write "memory:x;3;7", and 3 would be read as the
        // index.
        d.Type(dialog, streams::kStreamSettingsEdit, "memory:x;3");
        // The message box comes up while OK is being handled, so its answer has to be waiting
        // already.
        d.AnswerNextMessageBox(IDOK);
        d.Click(dialog, IDOK); // refused: the dialog stays open
        EXPECT_TRUE(IsWindowVisible(dialog));
        d.Type(dialog, streams::kStreamSettingsEdit, "memory:spy-page-e");
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, kStreamButton));
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    // The message has to name the separator, so that the person knows which character to take out.
    EXPECT_NE(driver.MessageBoxes()[0].find("\";\""), std::string::npos) << driver.MessageBoxes()[0];
    // The second try is accepted in the same dialog, and the index 7 is untouched.
    EXPECT_EQ(Settings(), "memory:spy-page-e;7");
}

TEST_F(SpyPageTest, EnterAndEscapeLeaveThePageOpenAndUnchanged) {
    HWND window = Open("memory:spy-page-f;2");
    // Both keys go to the index box, where neither may close the page or alter the number.
    ASSERT_TRUE(driver.PressEnter(GetDlgItem(window, kIndex)));
    ASSERT_TRUE(driver.PressEscape(GetDlgItem(window, kIndex)));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(Settings(), "memory:spy-page-f;2");
}

TEST_F(SpyPageTest, ReleasingThePageDestroysItsWindow) {
    ExpectReleaseDestroysTheWindow();
}

} // namespace
