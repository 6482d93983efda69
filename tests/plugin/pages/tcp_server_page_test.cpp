// The TcpServer settings page, made by its factory inside a host window and driven as a person would.
#include "host/HostLog.h"
#include "host/HostServices.h"
#include "host/HostWindowServices.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/devices/TcpServer/CTcpServer.h"
#include "plugin/devices/TcpServer/CTcpServerFactory.h"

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

// Drives the page's controls and compares the settings text it writes with the expected one, and
// in places passes that text through a real CTcpServer. The text has eight fields split by
// semicolons: data port, serial port number, serial record, line flag, address, read-only,
// write-only and control port. The record uses commas inside, so it stays one field. The port list
// is set before a page opens, since the number written depends on the selected entry.
const char kDefaultRecord[] = "v001,115200,8,0,0,1,1,10,0,0,0,0";

class TcpServerPageTest : public fwtest::PageFixture {
protected:
    HWND Open(const char* settings) { return OpenPage(GetCTcpServerFactory(), settings); }
};

TEST_F(TcpServerPageTest, WithoutATextThePageShowsTheDefaults) {
    Ports({"COM3", "COM7"});
    HWND window = Open(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), frame);
    // The 3 comes from the list: with no text given, the first port, COM3, is selected.
    EXPECT_EQ(Settings(), std::string("5555;3;") + kDefaultRecord + ";1;;0;0;0");
    const std::string tree = Driver::Tree(window);
    EXPECT_NE(tree.find("Edit #1000 (108,11 75x23) \"5555\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("items=[\"COM3\"=3, \"COM7\"=7] sel=0"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"DTR/RTS depend on connection status\" [x]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Settings...\"\n"), std::string::npos) << tree;
}

TEST_F(TcpServerPageTest, ADevicesTextComesBackUnchanged) {
    Ports({"COM3", "COM7"});
    // The texts cover both settings of the line flag, read-only and write-only each set alone, an
    // empty address, and 1 and 65535 as port numbers.
    for (const char* text : {"6000;7;v001,9600,7,2,1,0,1,20,1,2,3,4;0;127.0.0.1;1;0;7000",
                             "5555;3;v001,115200,8,0,0,1,1,10,0,0,0,0;1;;0;1;0",
                             "1;3;v001,57600,8,1,0,1,0,0,0,0,0,0;0;0.0.0.0;0;0;65535"}) {
        SCOPED_TRACE(text);
        CTcpServer device;
        ASSERT_TRUE(device.SetSettings(text));
        // The page gets the device's own text, so a difference made by either of them would show
        // in the comparison below.
        Open(device.GetSettings());
        EXPECT_EQ(Settings(), text);
        // The reference is given back in each pass, before Open makes the next page.
        page->Release();
        page = nullptr;
    }
}

TEST_F(TcpServerPageTest, ATextTheDeviceRefusesShowsTheDefaults) {
    Ports({"COM3", "COM7"});
    for (const char* text : {"", "6000;7", "6000;7;v001,1,2;0;10.0.0.1;1;1;9"}) {
        SCOPED_TRACE(text);
        Open(text);
        EXPECT_EQ(Text(1000), "5555");
        EXPECT_EQ(Text(1001), "");
        EXPECT_EQ(Settings(), std::string("5555;3;") + kDefaultRecord + ";1;;0;0;0");
        page->Release();
        page = nullptr;
    }
}

TEST_F(TcpServerPageTest, APortIsSelectedByItsExactName) {
    // COM1 is not listed: a search by prefix would pick COM10 and move the device there.
    Ports({"COM3", "COM10"});
    Open("5555;1;v001,115200,8,0,0,1,1,10,0,0,0,0;1;;0;0;0");
    // With no exact match the first listed port is taken, here COM3.
    EXPECT_EQ(SplitSettings(Settings())[1], "3");
    page->Release();
    page = nullptr;
    Ports({"COM1"});
    Open("5555;1;v001,115200,8,0,0,1,1,10,0,0,0,0;1;;0;0;0");
    EXPECT_EQ(SplitSettings(Settings())[1], "1");
}

TEST_F(TcpServerPageTest, APersonEditsEveryField) {
    Ports({"COM3", "COM7"});
    HWND window = Open(nullptr);
    ASSERT_TRUE(driver.Pick(window, 1002, "COM7"));
    // The other characters still go in, which leaves 6001.
    ASSERT_TRUE(driver.Type(window, 1000, "60a01")); // the letter is refused
    ASSERT_TRUE(driver.Type(window, 1003, "7001"));
    ASSERT_TRUE(driver.Type(window, 1001, "10.0.0.5"));
    // Together these two clicks set read-only and clear the line flag, which is on by default.
    ASSERT_TRUE(driver.Click(window, 1020));
    ASSERT_TRUE(driver.Click(window, 1005));
    // The answer is laid ready before the click that opens the dialog.
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        char port[16];
        GetDlgItemTextA(dialog, host::kSerialPortName, port, sizeof port);
        EXPECT_STREQ(port, "COM1"); // the record's name; the device sets it from the number when it starts
        d.Type(dialog, host::kSerialBaudRate, "9600");
        d.Pick(dialog, host::kSerialParity, "Even");
        d.Click(dialog, host::kSerialDtrOnOpen);
        // Third of the read time-outs: the record's 10,0,0 becomes 10,0,250.
        d.Type(dialog, host::kSerialReadInterval + 2, "250");
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, 1018));
    EXPECT_EQ(driver.Dialogs(), std::vector<int>{host::kSerialDialogId});
    // In the record, 115200 became 9600, the parity 0 became 2 for Even, and the DTR flag went
    // from 1 to 0. The untouched values keep their defaults.
    EXPECT_EQ(Settings(), "6001;7;v001,9600,8,0,2,0,1,10,0,250,0,0;0;10.0.0.5;1;0;7001");
    // A second edit that is cancelled changes nothing.
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, host::kSerialBaudRate, "300");
        // Escape drops the 300 typed above, so the record must still hold 9600.
        d.PressEscape(GetDlgItem(dialog, host::kSerialBaudRate));
    });
    ASSERT_TRUE(driver.Click(window, 1018));
    EXPECT_EQ(Settings(), "6001;7;v001,9600,8,0,2,0,1,10,0,250,0,0;0;10.0.0.5;1;0;7001");
    // The device takes the text back as the page shows it.
    CTcpServer device;
    // Reading the members shows that each field lands in its own place, which comparing texts
    // alone would not.
    ASSERT_TRUE(device.SetSettings(page->GetSettingsString()));
    EXPECT_EQ(device.m_serialPortNumber, 7);
    EXPECT_EQ(device.m_dataPort, 6001);
    EXPECT_EQ(device.m_controlPort, 7001);
    EXPECT_TRUE(device.m_readOnly);
    EXPECT_FALSE(device.m_lineFollow);
    EXPECT_EQ(device.m_serialSettings.BaudRate, 9600);
    EXPECT_EQ(driver.Unanswered(), 0);
}

TEST_F(TcpServerPageTest, ConfirmingTheHostsDialogChangesOnlyTheRecord) {
    Ports({"COM3", "COM7"});
    const char* text = "6000;7;v001,9600,7,2,1,0,1,20,1,2,3,4;0;127.0.0.1;1;0;7000";
    HWND window = Open(text);
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, host::kSerialBaudRate, "19200");
        d.PressEnter(GetDlgItem(dialog, host::kSerialBaudRate));
    });
    ASSERT_TRUE(driver.Click(window, 1018));
    std::vector<std::string> before = SplitSettings(text);
    std::vector<std::string> after = SplitSettings(Settings());
    EXPECT_EQ(after[2], "v001,19200,7,2,1,0,1,20,1,2,3,4");
    // With the record taken out of both lists, the remaining seven fields must match one for one.
    before.erase(before.begin() + 2);
    after.erase(after.begin() + 2);
    EXPECT_EQ(after, before);
}

TEST_F(TcpServerPageTest, TheHostsDialogKeepsARefusedBaudRateOut) {
    Ports({"COM3"});
    HWND window = Open(nullptr);
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, host::kSerialBaudRate, "");
        // The message box is raised by the OK click below, so its answer has to be ready first.
        d.AnswerNextMessageBox(IDOK);
        d.Click(dialog, IDOK); // refused: the dialog stays open
        EXPECT_TRUE(IsWindowVisible(dialog));
        // Cancelling closes the dialog that the refusal left open, and the record keeps its
        // default baud rate.
        d.Click(dialog, IDCANCEL);
    });
    ASSERT_TRUE(driver.Click(window, 1018));
    EXPECT_EQ(driver.MessageBoxes(), std::vector<std::string>{"The baud rate must be a positive number."});
    EXPECT_EQ(Settings(), std::string("5555;3;") + kDefaultRecord + ";1;;0;0;0");
}

TEST_F(TcpServerPageTest, ASeparatorTypedAsTheAddressDoesNotShiftTheLaterFields) {
    Ports({"COM3"});
    HWND window = Open(nullptr);
    ASSERT_TRUE(driver.Type(window, 1001, "1.2.3.4;1"));
    ASSERT_TRUE(driver.Click(window, 1021)); // write-only
    const std::vector<std::string> fields = SplitSettings(Settings());
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[4], "1.2.3.41");
    EXPECT_EQ(fields[5], "0");
    EXPECT_EQ(fields[6], "1");
    EXPECT_EQ(fields[7], "0");
}

TEST_F(TcpServerPageTest, EnterAndEscapeLeaveThePageOpenAndUnchanged) {
    Ports({"COM3"});
    HWND window = Open("6000;3;v001,115200,8,0,0,1,1,10,0,0,0,0;1;;0;0;0");
    const std::string before = Settings();
    // In a dialog window these keys commonly act as OK and Cancel; here neither may close the page
    // or change a field.
    ASSERT_TRUE(driver.PressEnter(GetDlgItem(window, 1000)));
    ASSERT_TRUE(driver.PressEscape(GetDlgItem(window, 1001)));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(Settings(), before);
}

TEST_F(TcpServerPageTest, AnEmptyPortListWritesNoPortAndDisablesSettings) {
    // No ports were listed, so nothing can be selected and the number is written as -1. The
    // disabled button refuses the click, and no dialog opens.
    HWND window = Open(nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 1018)));
    EXPECT_FALSE(driver.Click(window, 1018));
    EXPECT_EQ(SplitSettings(Settings())[1], "-1");
    EXPECT_TRUE(driver.Dialogs().empty());
}

TEST_F(TcpServerPageTest, ReleasingThePageDestroysItsWindow) {
    Ports({"COM3"});
    HWND window = Open(nullptr);
    // The page now has two references, so the first Release must leave the window standing and the
    // second must destroy it.
    page->AddRef();
    page->Release();
    EXPECT_TRUE(IsWindow(window));
    page->Release();
    page = nullptr;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetWindow(frame, GW_CHILD), nullptr);
    // A null out-parameter yields no page, and the check below shows that no child window stays
    // behind in the frame.
    EXPECT_EQ(GetCTcpServerFactory().CreateSettingsPage(nullptr, frame, ""), nullptr);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), nullptr);
}

} // namespace
