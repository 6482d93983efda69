// The TcpClient settings page, made by its factory inside a host window and driven as a person would.
#include "host/HostLog.h"
#include "host/HostServices.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/devices/TcpClient/CTcpClient.h"
#include "plugin/devices/TcpClient/CTcpClientFactory.h"
#include "utilities/paths/ScratchTree.h"

#include <fw/ports.h>
#include <fw/ui_driver.h>
#include <win/updown.h>

#include "support/PageFixture.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using fw::ui::Driver;

const char kDefaultRecord[] = "v001,115200,8,0,0,1,1,10,0,0,0,0";

class TcpClientPageTest : public fwtest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        Ports({"COM3", "COM7"});
        for (const char* file :
             {"Scripts/one.lua", "Scripts/two.LUA", "Scripts/three.txt", "Scripts/sub/four.lua"})
            tree.File(file, "");
    }
    HWND Open(const char* settings) { return OpenPage(GetCTcpClientFactory(), settings); }
    bool Ticked(int id) { return IsDlgButtonChecked(page->GetWindowHandle(), id) == BST_CHECKED; }
    std::vector<std::string> Scripts() {
        std::vector<std::string> items;
        HWND list = GetDlgItem(page->GetWindowHandle(), 1014);
        const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    int ScriptSelection() {
        return static_cast<int>(SendDlgItemMessageA(page->GetWindowHandle(), 1014, CB_GETCURSEL, 0, 0));
    }

    pathtest::ScratchTree tree;
};

TEST_F(TcpClientPageTest, WithoutATextThePageShowsTheDefaults) {
    HWND window = Open(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), frame);
    EXPECT_EQ(Text(1000), "5555");
    EXPECT_EQ(Text(1001), "0");
    EXPECT_EQ(Text(1003), "127.0.0.1");
    EXPECT_EQ(Text(1006), "0");
    EXPECT_TRUE(Ticked(1005));
    EXPECT_FALSE(Ticked(1020));
    EXPECT_FALSE(Ticked(1021));
    // Only files of the folder itself whose extension is exactly "lua", after the empty entry.
    EXPECT_EQ(Scripts(), (std::vector<std::string>{"", "one"}));
    EXPECT_EQ(ScriptSelection(), CB_ERR);
    EXPECT_EQ(Settings(), std::string("127.0.0.1;5555;3;") + kDefaultRecord + ";1;0;;0;0;0");
    const std::string shown = Driver::Tree(window);
    EXPECT_NE(shown.find("items=[\"COM3\"=3, \"COM7\"=7] sel=0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"Read data timeout, in seconds (0 if disabled)\""), std::string::npos) << shown;
}

TEST_F(TcpClientPageTest, ADevicesTextComesBackUnchanged) {
    for (const char* text : {"10.0.0.9;6000;7;v001,9600,7,2,1,0,1,20,1,2,3,4;0;30;one;1;0;7000",
                             "127.0.0.1;5555;3;v001,115200,8,0,0,1,1,10,0,0,0,0;1;0;;0;1;0",
                             "host.example;1;3;v001,57600,8,1,0,1,0,0,0,0,0,0;1;10000;;0;0;65535"}) {
        SCOPED_TRACE(text);
        CTcpClient device;
        ASSERT_TRUE(device.SetSettings(text));
        Open(device.GetSettings());
        EXPECT_EQ(Settings(), text);
        Close();
    }
}

TEST_F(TcpClientPageTest, ATextTheDeviceRefusesShowsTheDefaults) {
    for (const char* text : {"", "h;6000;7", "h;6000;7;v001,1,2;0;5;one;1;1;9"}) {
        SCOPED_TRACE(text);
        Open(text);
        EXPECT_EQ(Text(1003), "127.0.0.1");
        EXPECT_EQ(ScriptSelection(), CB_ERR);
        EXPECT_EQ(Settings(), std::string("127.0.0.1;5555;3;") + kDefaultRecord + ";1;0;;0;0;0");
        Close();
    }
}

TEST_F(TcpClientPageTest, PortAndScriptAreSelectedByTheirWholeNames) {
    tree.File("Scripts/abc.lua", "");
    tree.File("Scripts/ab.lua", "");
    // COM1 is not listed: a search by prefix would pick COM10.
    Ports({"COM3", "COM10"});
    Open("h;1;1;v001,115200,8,0,0,1,1,10,0,0,0,0;1;0;ab;0;0;0");
    EXPECT_EQ(SplitSettings(Settings())[2], "3");
    EXPECT_EQ(SplitSettings(Settings())[6], "ab");
    Close();
    // A script whose file is gone selects nothing, even where another name begins with it.
    Open("h;1;3;v001,115200,8,0,0,1,1,10,0,0,0,0;1;0;a;0;0;0");
    EXPECT_EQ(ScriptSelection(), CB_ERR);
    EXPECT_EQ(SplitSettings(Settings())[6], "");
}

TEST_F(TcpClientPageTest, APersonEditsEveryField) {
    HWND window = Open(nullptr);
    ASSERT_TRUE(driver.Type(window, 1003, "remote;host"));
    ASSERT_TRUE(driver.Type(window, 1000, "60a01")); // the letter is refused
    ASSERT_TRUE(driver.Type(window, 1001, "7001"));
    ASSERT_TRUE(driver.Type(window, 1006, "15"));
    ASSERT_TRUE(driver.Pick(window, 1002, "COM7"));
    ASSERT_TRUE(driver.Pick(window, 1014, "one"));
    ASSERT_TRUE(driver.Click(window, 1005));
    ASSERT_TRUE(driver.Click(window, 1021));
    // A separator typed into the host does not shift the later fields.
    EXPECT_EQ(Settings(), std::string("remotehost;6001;7;") + kDefaultRecord + ";0;15;one;0;1;7001");
    CTcpClient device;
    ASSERT_TRUE(device.SetSettings(page->GetSettingsString()));
    EXPECT_EQ(device.m_host, "remotehost");
    EXPECT_EQ(device.m_serialPortNumber, 7);
    EXPECT_EQ(device.m_dataPort, 6001);
    EXPECT_EQ(device.m_controlPort, 7001);
    EXPECT_EQ(device.m_readTimeout, 15);
    EXPECT_EQ(device.m_scriptName, "one");
    EXPECT_FALSE(device.m_lineFollow);
    EXPECT_TRUE(device.m_writeOnly);
    // The text fills a new page with the same values.
    const std::string text = Settings();
    Close();
    Open(text.c_str());
    EXPECT_EQ(Settings(), text);
    EXPECT_EQ(Text(1014), "one");
}

// The read time-out's up-down control steps the number in its buddy, from the keyboard on either
// of them and by clicks on its arrows, and never goes past 0 or 10000.
TEST_F(TcpClientPageTest, TheUpDownControlStepsTheReadTimeOutWithinItsRange) {
    HWND window = Open(nullptr);
    HWND spin = GetDlgItem(window, 1010);
    ASSERT_NE(spin, nullptr) << Driver::Tree(window);
    HWND edit = GetDlgItem(window, 1006);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), edit);
    const LONG style = GetWindowLongA(spin, GWL_STYLE);
    EXPECT_EQ(style & (UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT),
              UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT);
    int low = -1, high = -1;
    SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10000);
    // Aligned to the right of its buddy, as high as it.
    RECT editRect, spinRect;
    GetWindowRect(edit, &editRect);
    GetWindowRect(spin, &spinRect);
    EXPECT_EQ(spinRect.left, editRect.right);
    EXPECT_EQ(spinRect.top, editRect.top);
    EXPECT_EQ(spinRect.bottom, editRect.bottom);

    ASSERT_TRUE(driver.PressKey(spin, VK_UP));
    EXPECT_EQ(Text(1006), "1");
    ASSERT_TRUE(driver.PressKey(edit, VK_UP));
    EXPECT_EQ(Text(1006), "2");
    ASSERT_TRUE(driver.PressKey(edit, VK_DOWN));
    EXPECT_EQ(Text(1006), "1");
    RECT client;
    GetClientRect(spin, &client);
    ASSERT_TRUE(driver.ClickAt(spin, POINT{client.right / 2, client.bottom / 4})); // the up arrow
    EXPECT_EQ(Text(1006), "2");
    ASSERT_TRUE(driver.ClickAt(spin, POINT{client.right / 2, client.bottom * 3 / 4})); // the down arrow
    EXPECT_EQ(Text(1006), "1");
    EXPECT_EQ(SplitSettings(Settings())[5], "1");

    // A number typed into the buddy is where the next step starts; the range holds at both ends.
    ASSERT_TRUE(driver.Type(edit, "9999"));
    for (const char* expected : {"10000", "10000"}) {
        ASSERT_TRUE(driver.PressKey(edit, VK_UP));
        EXPECT_EQ(Text(1006), expected);
    }
    ASSERT_TRUE(driver.Type(edit, "0"));
    ASSERT_TRUE(driver.PressKey(spin, VK_DOWN));
    EXPECT_EQ(Text(1006), "0");
    EXPECT_EQ(SplitSettings(Settings())[5], "0");
}

TEST_F(TcpClientPageTest, NoSerialPortsLeavesSettingsDisabledAndWritesNone) {
    Ports({});
    HWND window = Open(nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 1018)));
    EXPECT_EQ(SplitSettings(Settings())[2], "-1");
}

} // namespace
