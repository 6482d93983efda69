// The UDP Manager settings page and its remote host dialog, and the Simple UDP Manager's page, made by
// their factories inside a host window and driven as a person would.
#include "host/HostLog.h"
#include "host/HostServices.h"
#include "host/HostWindowServices.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/devices/SimpleUdpManager/CSimpleUdpManagerFactory.h"
#include "plugin/devices/UdpManager/CUdpManager.h"
#include "plugin/devices/UdpManager/CUdpManagerFactory.h"

#include <fw/ports.h>
#include <fw/ui_driver.h>

#include "support/PageFixture.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fw::ui::Driver;

const char kDefaultRecord[] = "v001,115200,8,0,0,1,1,10,0,0,0,0";
// Differs from the default record in ten of its eleven numbers, so a page that put defaults in
// place of the given settings would be caught.
const char kRecord[] = "v001,9600,7,2,1,0,1,20,1,2,3,4";
// Id 1000 is used twice: for the local port on the page and for the remote port in the host
// dialog. Which one is meant depends on the window that is searched.
constexpr int kHostEdit = 1003, kPortEdit = 1000, kList = 1011, kAdd = 1012, kDelete = 1013, kClear = 1014,
              kModify = 1015;

// Open stores the page's window in a member that the list helpers and most tests use, so it has to
// run before them. Settings() reads the page itself, while Items() reads the list box; the tests
// use one or the other depending on whether the written text or the displayed entries matter.
class UdpManagerPageTest : public fwtest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // Runs after the base SetUp. A test that needs other ports calls Ports again before it
        // opens the page.
        Ports({"COM3", "COM7"});
    }
    // The UDP Manager's factory is the default; the test of the simple page passes the other one
    // and shares all the helpers.
    HWND Open(const char* settings, IPelkDeviceFactory& factory = GetCUdpManagerFactory()) {
        window = OpenPage(factory, settings);
        return window;
    }
    using PageFixture::Text;
    // This overload looks in any window, such as the host dialog. Declaring it would hide the base
    // class's Text, hence the using declaration above.
    std::string Text(HWND root, int id) {
        char text[1024];
        GetDlgItemTextA(root, id, text, sizeof text);
        return text;
    }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        HWND list = GetDlgItem(window, kList);
        const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXT takes no buffer size, so the array must be large enough for the longest
            // entry. A host of 511 characters with " : 4444" needs 518 and the terminator.
            char text[1024] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    // The fields are local port, serial port, serial record and hosts. All hosts share the fourth
    // field, separated by commas; with no hosts it is still there, but empty.
    std::string HostField() { return SplitSettings(Settings())[3]; }
    // The next host dialog gets this host and port typed over its fields, then the button.
    void AnswerHostDialog(const std::string& host, const std::string& port, int button = IDOK) {
        // The strings are captured by value because the handler runs later, when a dialog opens,
        // and the arguments of this call are gone by then.
        driver.AnswerNextDialog([host, port, button](Driver& d, HWND dialog) {
            d.Type(dialog, kHostEdit, host);
            d.Type(dialog, kPortEdit, port);
            d.Click(dialog, button);
        });
    }
    // Opens the page on a text whose list holds these hosts.
    void OpenWithHosts(const std::string& hosts) {
        Open(("4444;3;" + std::string(kDefaultRecord) + ";" + hosts).c_str());
    }

    HWND window = nullptr;
};

TEST_F(UdpManagerPageTest, WithoutATextThePageShowsTheDefaults) {
    ASSERT_NE(Open(nullptr), nullptr);
    EXPECT_EQ(GetParent(window), frame);
    // The closing ";" belongs to the format: it opens the hosts field, which is empty here.
    EXPECT_EQ(Settings(), std::string("4444;3;") + kDefaultRecord + ";");
    EXPECT_TRUE(Items().empty());
    const std::string tree = Driver::Tree(window);
    EXPECT_NE(tree.find("items=[\"COM3\"=3, \"COM7\"=7] sel=0"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Remote clients (outgoing data)\""), std::string::npos) << tree;
    EXPECT_EQ(Text(window, 1000), "4444");
    // One static of two lines names the local port; the tree keeps one line per window.
    EXPECT_EQ(Text(window, 1008), "Local UDP port for incoming data\n(0 to disable listening)");
    const size_t label = tree.find("Static #1008 ");
    ASSERT_NE(label, std::string::npos) << tree;
    // Cuts the one line of the tree that describes the label, from its start up to the next line
    // break. The label's own line break has to appear there as the two characters "\n", or the
    // line would end too early.
    const std::string line = tree.substr(label, tree.find('\n', label) - label);
    EXPECT_NE(line.find("\"Local UDP port for incoming data\\n(0 to disable listening)\""), std::string::npos)
        << line;
    // The first and the last match are at the same place, so the caption's second line occurs once
    // in the tree, and no other window repeats it.
    EXPECT_EQ(tree.find("(0 to disable listening)"), tree.rfind("(0 to disable listening)")) << tree;
}

TEST_F(UdpManagerPageTest, ADevicesTextComesBackUnchanged) {
    // The page carries these numbers without correcting them: ports of 65537, -3 and 70000 and a
    // host listed twice all come back as given. The middle text has an empty host list.
    for (std::string text :
         {std::string("5000;7;") + kRecord + ";10.0.0.1 : 5001,host.example : 65537,h : -3",
          std::string("0;3;") + kDefaultRecord + ";", std::string("70000;3;") + kRecord + ";a : 1,a : 1"}) {
        SCOPED_TRACE(text);
        CUdpManager device;
        ASSERT_TRUE(device.SetSettings(text.c_str()));
        Open(device.GetSettings());
        EXPECT_EQ(Settings(), text);
    }
    // Entries that the device reads in another spelling come back as the list writes them.
    Open((std::string("1;3;") + kRecord + ";  h\t:7 trailing").c_str());
    // The blanks in front and the words after the number are dropped, and the tab becomes the
    // standard " : ".
    EXPECT_EQ(Items(), std::vector<std::string>{"h : 7"});
}

TEST_F(UdpManagerPageTest, ATextTheDeviceRefusesShowsTheDefaults) {
    // Refused are an empty text, one without the hosts field, one with a serial record that is too
    // short, a list ending in a comma and a host with no blank before its colon. The ports 6000
    // and 7 can be read in the later texts but must not survive.
    for (std::string text :
         {std::string(""), std::string("6000;7;") + kRecord, std::string("6000;7;v001,1,2;h : 1"),
          std::string("6000;7;") + kRecord + ";h : 1,", std::string("6000;7;") + kRecord + ";h: 1"}) {
        SCOPED_TRACE(text);
        Open(text.c_str());
        EXPECT_TRUE(Items().empty());
        EXPECT_EQ(Settings(), std::string("4444;3;") + kDefaultRecord + ";");
    }
}

TEST_F(UdpManagerPageTest, APortIsSelectedByItsExactName) {
    // COM1 is not listed: a search by prefix would pick COM10 and move the device there.
    Ports({"COM3", "COM10"});
    // Port 1 isn't found, so the first entry, COM3, stays selected.
    Open((std::string("4444;1;") + kDefaultRecord + ";").c_str());
    EXPECT_EQ(SplitSettings(Settings())[1], "3");
    Ports({"COM1", "COM10"});
    Open((std::string("4444;10;") + kDefaultRecord + ";").c_str());
    EXPECT_EQ(SplitSettings(Settings())[1], "10");
}

TEST_F(UdpManagerPageTest, AddAppendsWhatTheDialogAccepts) {
    Open(nullptr);
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        EXPECT_EQ(GetWindowTextLengthA(dialog), static_cast<int>(strlen("Remote UDP host properties")));
        char host[64], port[16];
        GetDlgItemTextA(dialog, kHostEdit, host, sizeof host);
        GetDlgItemTextA(dialog, kPortEdit, port, sizeof port);
        // A new host starts from these values, so accepting the dialog untouched already adds an
        // entry.
        EXPECT_STREQ(host, "127.0.0.1");
        EXPECT_STREQ(port, "4444");
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, kAdd));
    AnswerHostDialog("relay.example", "9x001"); // the letter is refused
    ASSERT_TRUE(driver.Click(window, kAdd));
    AnswerHostDialog("127.0.0.1", "4444"); // the same host again is kept too
    ASSERT_TRUE(driver.Click(window, kAdd));
    AnswerHostDialog("cancelled", "1", IDCANCEL);
    ASSERT_TRUE(driver.Click(window, kAdd));
    // The cancelled dialog counts as well: four were opened and three hosts were added.
    EXPECT_EQ(driver.Dialogs(), (std::vector<int>{134, 134, 134, 134}));
    EXPECT_EQ(HostField(), "127.0.0.1 : 4444,relay.example : 9001,127.0.0.1 : 4444");
    EXPECT_EQ(driver.Unanswered(), 0);
    // The device reads the page's text, with both copies of the host.
    CUdpManager device;
    ASSERT_TRUE(device.SetSettings(Settings().c_str()));
    // A fatal check, since the next lines index into the list.
    ASSERT_EQ(device.m_remoteHosts.size(), 3u);
    EXPECT_EQ(device.m_remoteHosts[1]->Host, "relay.example");
    EXPECT_EQ(device.m_remoteHosts[1]->Port, 9001);
}

TEST_F(UdpManagerPageTest, TheHostDialogRefusesAHostTheDeviceCouldNotReadBack) {
    Open(nullptr);
    // Each entry breaks one rule: empty, a blank inside, the comma that separates hosts, the
    // semicolon that separates fields, and 512 characters, one over the limit.
    const std::vector<std::string> refused = {"", "two words", "a,b", "a;b", std::string(512, 'h')};
    driver.AnswerNextDialog([&](Driver& d, HWND dialog) {
        for (const std::string& host : refused) {
            d.Type(dialog, kHostEdit, host);
            // Queued before OK is clicked, because the message box appears inside that click. The
            // dialog must still be visible afterwards, so that the next host can be typed into it.
            d.AnswerNextMessageBox(IDOK);
            d.Click(dialog, IDOK);
            EXPECT_TRUE(IsWindowVisible(dialog)) << host;
        }
        // The longest host allowed is accepted. The port was never typed over, so it is still 4444
        // in the result.
        d.Type(dialog, kHostEdit, std::string(511, 'h'));
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, kAdd));
    // One box for each refused host, in the same order, which makes index 1 the message for "two
    // words".
    ASSERT_EQ(driver.MessageBoxes().size(), refused.size());
    EXPECT_EQ(driver.MessageBoxes()[1],
              "The host [two words] cannot be used: it must not be empty, longer than 511 "
              "characters or hold blanks, \",\" or \";\".");
    EXPECT_EQ(HostField(), std::string(511, 'h') + " : 4444");
    CUdpManager device;
    EXPECT_TRUE(device.SetSettings(Settings().c_str()));
}

TEST_F(UdpManagerPageTest, ModifyKeepsTheHostsPlace) {
    OpenWithHosts("a : 1,b : 2,c : 3");
    // Modify works on the selected entry. Index 1 is "b : 2", and the dialog must open with those
    // values and not with the defaults for a new host.
    ASSERT_TRUE(driver.PickIndex(GetDlgItem(window, kList), 1));
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        char host[64], port[16];
        GetDlgItemTextA(dialog, kHostEdit, host, sizeof host);
        GetDlgItemTextA(dialog, kPortEdit, port, sizeof port);
        EXPECT_STREQ(host, "b");
        EXPECT_STREQ(port, "2");
        d.Type(dialog, kHostEdit, "bee");
        d.Type(dialog, kPortEdit, "22");
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, kModify));
    EXPECT_EQ(HostField(), "a : 1,bee : 22,c : 3");
    // A double-click in the list modifies too; a cancelled edit changes nothing.
    ASSERT_TRUE(driver.PickIndex(GetDlgItem(window, kList), 2));
    AnswerHostDialog("see", "33");
    // Sends the notification a list box gives its parent on a double-click, with the list's id in
    // the low word and the code in the high word. It acts on the selection made above, so "c : 3"
    // becomes "see : 33".
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kList, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, kList)));
    ASSERT_TRUE(driver.PickIndex(GetDlgItem(window, kList), 0));
    AnswerHostDialog("zzz", "9", IDCANCEL);
    ASSERT_TRUE(driver.Click(window, kModify));
    EXPECT_EQ(HostField(), "a : 1,bee : 22,see : 33");
    EXPECT_EQ(driver.Dialogs().size(), 3u);
}

TEST_F(UdpManagerPageTest, WithoutASelectionDeleteAndModifyDoNothing) {
    OpenWithHosts("a : 1,b : 2");
    // The click itself succeeds, so the button is enabled without a selection. It neither asks a
    // question nor opens a dialog, and the same goes for Modify and the double-click.
    ASSERT_TRUE(driver.Click(window, kDelete));
    ASSERT_TRUE(driver.Click(window, kModify));
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kList, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, kList)));
    EXPECT_TRUE(driver.Dialogs().empty());
    EXPECT_TRUE(driver.MessageBoxes().empty());
    EXPECT_EQ(HostField(), "a : 1,b : 2");
}

TEST_F(UdpManagerPageTest, DeleteAndClearAskFirst) {
    OpenWithHosts("a : 1,b : 2,c : 3");
    HWND list = GetDlgItem(window, kList);
    ASSERT_TRUE(driver.PickIndex(list, 1));
    driver.AnswerNextMessageBox(IDNO);
    ASSERT_TRUE(driver.Click(window, kDelete));
    EXPECT_EQ(HostField(), "a : 1,b : 2,c : 3");
    // The entry is selected again, so the second attempt doesn't depend on what the refused one
    // left selected.
    ASSERT_TRUE(driver.PickIndex(list, 1));
    driver.AnswerNextMessageBox(IDYES);
    ASSERT_TRUE(driver.Click(window, kDelete));
    // Only the chosen host goes, and the others keep their order.
    EXPECT_EQ(HostField(), "a : 1,c : 3");
    driver.AnswerNextMessageBox(IDNO);
    ASSERT_TRUE(driver.Click(window, kClear));
    EXPECT_EQ(HostField(), "a : 1,c : 3");
    driver.AnswerNextMessageBox(IDYES);
    ASSERT_TRUE(driver.Click(window, kClear));
    EXPECT_EQ(HostField(), "");
    // Asked also when there is nothing to clear.
    driver.AnswerNextMessageBox(IDYES);
    ASSERT_TRUE(driver.Click(window, kClear));
    // The questions are recorded in order whatever the answer was: two for Delete, which name the
    // entry as the list shows it, and three for Clear.
    EXPECT_EQ(driver.MessageBoxes(),
              (std::vector<std::string>{"Are you sure you want to delete host [b : 2]?",
                                        "Are you sure you want to delete host [b : 2]?",
                                        "Are you sure you want to delete all clients?",
                                        "Are you sure you want to delete all clients?",
                                        "Are you sure you want to delete all clients?"}));
    EXPECT_EQ(driver.Unanswered(), 0);
}

TEST_F(UdpManagerPageTest, APersonEditsThePortsAndTheSerialSettings) {
    Open(nullptr);
    ASSERT_TRUE(driver.Pick(window, 1002, "COM7"));
    // The letter is refused by the field and the digits around it remain, giving 6001.
    ASSERT_TRUE(driver.Type(window, 1000, "60a01"));
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, host::kSerialBaudRate, "9600");
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, 1018));
    EXPECT_EQ(driver.Dialogs(), std::vector<int>{host::kSerialDialogId});
    // Only the baud rate differs from the default record; the dialog hands the other numbers back
    // as they were.
    EXPECT_EQ(Settings(), "6001;7;v001,9600,8,0,0,1,1,10,0,0,0,0;");
}

TEST_F(UdpManagerPageTest, AnEmptyPortListWritesNoPortAndDisablesSettings) {
    Ports({});
    Open(nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 1018)));
    // The field is written as -1 and not left out, so the record and the hosts keep their places.
    EXPECT_EQ(SplitSettings(Settings())[1], "-1");
}

TEST_F(UdpManagerPageTest, TheSimplePageHidesTheRemoteHostsAndCarriesThemThrough) {
    const std::string text = std::string("5000;7;") + kRecord + ";a : 1,b : 2";
    Open(text.c_str(), GetCSimpleUdpManagerFactory());
    // The controls exist on the simple page too and are merely hidden: the list with its four
    // buttons, and 1016.
    for (int id : {1016, kList, kAdd, kDelete, kModify, kClear})
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, id))) << id;
    for (int id : {1000, 1002, 1018})
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, id))) << id;
    // A hidden button can't be clicked, so the driver reports false.
    EXPECT_FALSE(driver.Click(window, kAdd));
    EXPECT_EQ(Settings(), text);
    ASSERT_TRUE(driver.Type(window, 1000, "5001"));
    // Changing the port rewrites the text, and the hosts this page doesn't show must still be in
    // it.
    EXPECT_EQ(Settings(), std::string("5001;7;") + kRecord + ";a : 1,b : 2");
}

TEST_F(UdpManagerPageTest, ReleasingThePageDestroysItsWindow) {
    OpenWithHosts("a : 1");
    HWND list = GetDlgItem(window, kList);
    // A balanced pair of calls leaves the page alive, so its window has to remain. Close then lets
    // go of the page, and the window goes with it.
    page->AddRef();
    page->Release();
    EXPECT_TRUE(IsWindow(window));
    // A copy of the handle is kept so that it can still be tested once the page is closed.
    HWND gone = window;
    Close();
    EXPECT_FALSE(IsWindow(gone));
    // The list is a child of the page's window and is destroyed with it.
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(GetWindow(frame, GW_CHILD), nullptr);
    // With a null first argument both factories return no page. The frame must have no child
    // afterwards, so a failed attempt leaves no window behind.
    EXPECT_EQ(GetCUdpManagerFactory().CreateSettingsPage(nullptr, frame, ""), nullptr);
    EXPECT_EQ(GetCSimpleUdpManagerFactory().CreateSettingsPage(nullptr, frame, ""), nullptr);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), nullptr);
}

} // namespace
