// The Serial Redirector settings page, made by its factory inside a host window and driven as a person would.
#include "host/HostLog.h"
#include "host/HostServices.h"
#include "host/HostWindowServices.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/devices/Redirector/CRedirector.h"
#include "plugin/devices/Redirector/CRedirectorFactory.h"

#include <fw/ports.h>
#include <fw/ui_driver.h>

#include "support/PageFixture.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using fw::ui::Driver;

// One serial settings record: a version tag and eleven numbers. Its separators are commas, so it
// counts as a single field when the page's text is split at ";". Being a std::string, it can be
// joined to literals with +.
const std::string kDefaultRecord = "v001,115200,8,0,0,1,1,10,0,0,0,0";

enum { kPort1 = 1002, kPort2 = 1004, kMirroring = 1005, kSettings1 = 1018, kSettings2 = 1019 };

// The tests call Ports before Open, so the port list is already in place when the page fills its
// two lists.
class RedirectorPageTest : public fwtest::PageFixture {
protected:
    HWND Open(const char* settings) { return OpenPage(GetCRedirectorFactory(), settings); }
    std::string Tree() { return Driver::Tree(page->GetWindowHandle()); }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(page->GetWindowHandle(), id)); }
};

TEST_F(RedirectorPageTest, WithoutATextThePageOffersTheFirstTwoPorts) {
    Ports({"COM3", "COM7", "COM9"});
    HWND window = Open(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), frame);
    // The text has five fields: port 1, its record, port 2, its record and the mirroring flag.
    // With three ports listed, the two lists take different defaults, 3 and 7, and COM9 stays
    // unused.
    EXPECT_EQ(Settings(), "3;" + kDefaultRecord + ";7;" + kDefaultRecord + ";1");
    const std::string tree = Tree();
    EXPECT_NE(tree.find("\"Serial port 1\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Serial port 2\""), std::string::npos) << tree;
    // In the tree "[x]" marks a ticked box, which agrees with the final 1 in the text.
    EXPECT_NE(tree.find("\"Redirect modem registers\" [x]"), std::string::npos) << tree;
    EXPECT_TRUE(Enabled(kSettings1));
    EXPECT_TRUE(Enabled(kSettings2));
}

TEST_F(RedirectorPageTest, TooFewPortsLeaveTheSecondListEmptyHandedAndItsSettingsDisabled) {
    struct Case {
        std::vector<std::string> ports;
        const char* port1;
        bool settings1;
    };
    // With COM4 alone, list 1 takes it and list 2 has nothing left, giving "4" and "-1". With no
    // port at all both fields are "-1" and both settings buttons are disabled.
    const Case cases[] = {{{"COM4"}, "4", true}, {{}, "-1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port1);
        Ports(c.ports);
        HWND window = Open(nullptr);
        const std::vector<std::string> fields = SplitSettings(Settings());
        // Guards the indexing below. Even without ports the text keeps its five fields, so the
        // port fields stay at 0 and 2.
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_EQ(fields[0], c.port1);
        EXPECT_EQ(fields[2], "-1");
        EXPECT_EQ(Enabled(kSettings1), c.settings1);
        EXPECT_FALSE(Enabled(kSettings2));
        // The driver reports false for a disabled button, and no dialog opens.
        EXPECT_FALSE(driver.Click(window, kSettings2));
        EXPECT_TRUE(driver.Dialogs().empty());
    }
}

TEST_F(RedirectorPageTest, ADevicesTextComesBackUnchanged) {
    Ports({"COM3", "COM7", "COM12"});
    // Neither text starts with the first listed port, and the second puts the ports in descending
    // order, so a page that fell back to its default selections would fail here.
    for (const char* text : {"7;v001,9600,7,2,1,0,1,20,1,2,3,4;12;v001,19200,8,0,0,1,0,0,0,0,0,0;0",
                             "12;v001,115200,8,0,0,1,1,10,0,0,0,0;3;v001,57600,8,1,0,0,0,0,0,0,0,0;1"}) {
        SCOPED_TRACE(text);
        CRedirector device;
        ASSERT_TRUE(device.SetSettings(text));
        Open(device.GetSettings());
        EXPECT_EQ(Settings(), text);
    }
    // A text without the mirroring field means mirroring on, and the page writes it out.
    Open("7;v001,9600,8,0,0,1,1,10,0,0,0,0;3;v001,9600,8,0,0,1,1,10,0,0,0,0");
    EXPECT_EQ(Settings(), "7;v001,9600,8,0,0,1,1,10,0,0,0,0;3;v001,9600,8,0,0,1,1,10,0,0,0,0;1");
}

TEST_F(RedirectorPageTest, ATextTheDeviceRefusesShowsTheDefaults) {
    Ports({"COM3", "COM7", "COM12"});
    const std::string defaults = "3;" + kDefaultRecord + ";7;" + kDefaultRecord + ";1";
    // The second text ends before the second record and the third has a record that is too short.
    // Both name the listed port 12 first, yet the page shows 3: nothing is kept from the readable
    // part.
    for (const char* text :
         {"", "12;v001,9600,8,0,0,1,1,10,0,0,0,0;3", "12;v001,9600,8,0,0,1,1,10,0,0,0,0;3;v001,1,2;0"}) {
        SCOPED_TRACE(text);
        Open(text);
        EXPECT_EQ(Settings(), defaults);
    }
}

TEST_F(RedirectorPageTest, PortsAreSelectedByTheirExactNames) {
    // COM1 and COM2 are not listed: a search by prefix would pick COM10 and COM20.
    Ports({"COM3", "COM5", "COM10", "COM20"});
    // Neither port is found, so the lists stay at their first and second entries, 3 and 5.
    Open(("1;" + kDefaultRecord + ";2;" + kDefaultRecord + ";1").c_str());
    std::vector<std::string> fields = SplitSettings(Settings());
    EXPECT_EQ(fields[0], "3"); // the selections stay where the page put them
    EXPECT_EQ(fields[2], "5");
    // Now both exact names exist beside the longer ones. They are asked for against the list's
    // order, so the defaults 1 and 2 would not pass.
    Ports({"COM1", "COM2", "COM10", "COM20"});
    Open(("2;" + kDefaultRecord + ";1;" + kDefaultRecord + ";1").c_str());
    fields = SplitSettings(Settings());
    EXPECT_EQ(fields[0], "2");
    EXPECT_EQ(fields[2], "1");
}

TEST_F(RedirectorPageTest, APersonPicksPortsEditsEachRecordAndTurnsMirroringOff) {
    Ports({"COM3", "COM7", "COM12"});
    HWND window = Open(nullptr);
    ASSERT_TRUE(driver.Pick(window, kPort1, "COM12"));
    ASSERT_TRUE(driver.Pick(window, kPort2, "COM3"));
    ASSERT_TRUE(driver.Click(window, kMirroring));
    // Each handler is queued just before the click that opens its dialog, so the first set of
    // edits belongs to record 1 and the second to record 2.
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, host::kSerialBaudRate, "9600");
        d.Pick(dialog, host::kSerialParity, "Even");
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, kSettings1));
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, host::kSerialBaudRate, "19200");
        // The default record has this box ticked, so one click clears it.
        d.Click(dialog, host::kSerialRtsOnOpen);
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, kSettings2));
    EXPECT_EQ(driver.Dialogs(), (std::vector<int>{host::kSerialDialogId, host::kSerialDialogId}));
    // Against the default, record 1 differs in the baud rate and in parity, where "Even" is
    // written as 2. Record 2 differs in the baud rate and in the sixth number, now 0 for RTS on
    // open. The last field is 0 because mirroring was clicked off.
    const std::string expected = "12;v001,9600,8,0,2,1,1,10,0,0,0,0;3;v001,19200,8,0,0,1,0,10,0,0,0,0;0";
    EXPECT_EQ(Settings(), expected);

    // A cancelled edit changes nothing.
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, host::kSerialBaudRate, "300");
        d.Click(dialog, IDCANCEL);
    });
    // Record 2 already holds 19200 here, so the check shows that Cancel keeps the earlier edit as
    // well as ignoring 300.
    ASSERT_TRUE(driver.Click(window, kSettings2));
    EXPECT_EQ(Settings(), expected);
    EXPECT_EQ(driver.Unanswered(), 0);

    // The device takes the text back as the page shows it.
    CRedirector device;
    ASSERT_TRUE(device.SetSettings(page->GetSettingsString()));
    EXPECT_EQ(device.GetPort1(), 12);
    EXPECT_EQ(device.GetPort2(), 3);
    EXPECT_FALSE(device.GetLineMirroring());
    EXPECT_EQ(device.GetSettings1().BaudRate, 9600);
    EXPECT_EQ(device.GetSettings1().Parity, 2);
    EXPECT_EQ(device.GetSettings2().BaudRate, 19200);
    EXPECT_FALSE(device.GetSettings2().RtsOnOpen);
}

TEST_F(RedirectorPageTest, EnterAndEscapeLeaveThePageOpenAndUnchanged) {
    Ports({"COM3", "COM7"});
    // Ports in reverse order and mirroring off differ from the defaults, so a page that reset
    // itself on a key would be noticed.
    HWND window = Open(("7;" + kDefaultRecord + ";3;" + kDefaultRecord + ";0").c_str());
    const std::string before = Settings();
    ASSERT_TRUE(driver.PressEnter(GetDlgItem(window, kPort1)));
    ASSERT_TRUE(driver.PressEscape(GetDlgItem(window, kMirroring)));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(Settings(), before);
}

} // namespace
