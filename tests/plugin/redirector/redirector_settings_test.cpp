/*
 * Checks how the redirector turns a settings text into ports, serial records, a mirroring flag and
 * a display name, and what a refused text leaves behind. The text holds port 1, its record, port
 * 2, its record and an optional mirroring field, separated by semicolons. Values that the device
 * interface does not offer are read from the concrete class through Of. The last test follows the
 * records into Start, where fake ports show what each port was opened with.
 */
#include "plugin/devices/Redirector/CRedirector.h"
#include "plugin/redirector/RedirectorFixture.h"

#include <fw/ports.h>

namespace {

using namespace redirectortest;

// The two records differ only in the baud rate, so a record that landed on the wrong port shows up
// as 9600 against 19200.
constexpr const char* k9600 = "v001,9600,8,0,0,1,1,10,0,0,0,0";
constexpr const char* k19200 = "v001,19200,8,0,0,1,1,10,0,0,0,0";

// The cast is not checked at run time: it holds only for a device made by the redirector's
// factory, and the reference is good only while the device lives.
CRedirector& Of(const CRefPtr<IPelkDevice>& device) {
    return *static_cast<CRedirector*>(device.Get());
}

} // namespace

TEST_F(RedirectorFixture, ANewDeviceIsEmptyAndNotSet) {
    EXPECT_STREQ(device->GetDisplayName(), "");
    EXPECT_STREQ(device->GetSettings(), "");
    EXPECT_EQ(device->GetStatus(), 3);
    EXPECT_EQ(device->GetActiveLinkCount(), 0);
    EXPECT_TRUE(device->IsSpyingSupported());
    EXPECT_FALSE(device->ShowInformationPages(true));
    EXPECT_FALSE(device->GetDeviceFlag());
    // The device must name the same factory object that the plug-in hands out for index 2.
    EXPECT_EQ(device->GetFactory(), GetPluginFactory(&host, 2));
    // Stopping a device that was never started counts as success.
    EXPECT_TRUE(device->Stop());
}

TEST_F(RedirectorFixture, AcceptedTextsSetPortsRecordsAndMirroring) {
    struct Case {
        const char* mirroring; // the fifth field, or none
        bool expected;
    };
    // Of the values given, only 1 turns mirroring on, with or without a leading space. "2" and an
    // empty field turn it off, while leaving the field out gives the default, on.
    const Case cases[] = {{nullptr, true}, {"1", true}, {"0", false},
                          {"2", false},    {"", false}, {" 1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirroring ? c.mirroring : "(none)");
        // Every call starts from mirroring off, so an absent field shows the reset.
        ASSERT_TRUE(device->SetSettings(SettingsText(1, k9600, 2, k9600, "0").c_str()));
        const std::string text = SettingsText(3, k9600, 4, k19200, c.mirroring);
        ASSERT_TRUE(device->SetSettings(text.c_str()));
        EXPECT_STREQ(device->GetDisplayName(), "Redirector: COM3 <=> COM4");
        // The text comes back exactly as it was given, including the space in " 1", and is not
        // rebuilt from the parsed values.
        EXPECT_EQ(device->GetSettings(), text);
        EXPECT_EQ(Of(device).GetPort1(), 3);
        EXPECT_EQ(Of(device).GetPort2(), 4);
        EXPECT_EQ(Of(device).GetSettings1().BaudRate, 9600);
        EXPECT_EQ(Of(device).GetSettings2().BaudRate, 19200);
        EXPECT_EQ(Of(device).GetLineMirroring(), c.expected);
        EXPECT_EQ(device->GetStatus(), 1); // both ports set, no thread running
    }
}

TEST_F(RedirectorFixture, RefusedTextsKeepNameAndTextButFieldsReadBeforeTheFailureStay) {
    const std::string good = SettingsText(3, k9600, 4, k19200, "0");
    ASSERT_TRUE(device->SetSettings(good.c_str()));
    struct Case {
        const char* text;
        int port1, port2, baud1, baud2;
    };
    // With fewer than four fields no port or record changes. In the third text ports 7 and 8 are
    // stored before record 1 is refused, and its 1200 stays. In the fourth, record 1 is complete
    // and 4800 is stored before record 2 runs out.
    const Case cases[] = {
        {"5;v001,9600,8,0,0,1,1,10,0,0,0,0;6", 3, 4, 9600, 19200},              // three fields
        {"", 3, 4, 9600, 19200},                                                // nothing
        {"7;v001,1200,8;8;v001,19200,8,0,0,1,1,10,0,0,0,0", 7, 8, 1200, 19200}, // record 1 refused
        {"9;v001,2400,8,0,0,1,1,10,0,0,0,0;10;v001,4800", 9, 10, 2400, 4800},   // record 2 refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Puts back ports 3 and 4 and turns mirroring off for every case, so nothing left by the
        // previous text can pass for a result of this one.
        ASSERT_TRUE(device->SetSettings(good.c_str()));
        EXPECT_FALSE(device->SetSettings(c.text));
        EXPECT_STREQ(device->GetDisplayName(), "Redirector: COM3 <=> COM4");
        EXPECT_EQ(device->GetSettings(), good);
        EXPECT_EQ(Of(device).GetPort1(), c.port1);
        EXPECT_EQ(Of(device).GetPort2(), c.port2);
        EXPECT_EQ(Of(device).GetSettings1().BaudRate, c.baud1);
        EXPECT_EQ(Of(device).GetSettings2().BaudRate, c.baud2);
        EXPECT_TRUE(Of(device).GetLineMirroring()); // reset before the fields are counted
    }
    EXPECT_FALSE(device->SetSettings(nullptr));
}

TEST_F(RedirectorFixture, ANewDeviceRefusingThreeFieldsKeepsAnEmptyName) {
    // Nothing was accepted before, so the name and text that a refusal keeps are the empty ones.
    EXPECT_FALSE(device->SetSettings("3;v001,9600,8,0,0,1,1,10,0,0,0,0;4"));
    EXPECT_STREQ(device->GetDisplayName(), "");
    EXPECT_STREQ(device->GetSettings(), "");
}

TEST_F(RedirectorFixture, StartOpensEachPortWithItsOwnRecord) {
    auto fake1 = fw_CreateFakePort(ComName(port1).c_str());
    auto fake2 = fw_CreateFakePort(ComName(port2).c_str());
    ASSERT_TRUE(fake1 && fake2);
    ASSERT_TRUE(device->SetSettings(SettingsText(port1, k9600, port2, k19200).c_str()));
    ASSERT_TRUE(device->Start());
    EXPECT_TRUE(fake1->IsOpen());
    EXPECT_TRUE(fake2->IsOpen());
    EXPECT_EQ(fake1->LastState().BaudRate, 9600u);
    EXPECT_EQ(fake2->LastState().BaudRate, 19200u);
    // The settings text gives port numbers only; by now each record also carries the name of its
    // port.
    EXPECT_TRUE(Of(device).GetSettings1().PortName == ComName(port1));
    EXPECT_TRUE(Of(device).GetSettings2().PortName == ComName(port2));
    // The status may reach 0 only after Start has returned, so it is polled rather than read once.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return device->GetStatus() == 0; }));
    EXPECT_EQ(device->GetActiveLinkCount(), 2);
    EXPECT_TRUE(host.HasLine(2, "[Redirector: COM" + std::to_string(port1) + " <=> COM" +
                                    std::to_string(port2) + "] Initialization...OK"));
    ASSERT_TRUE(device->Stop());
    EXPECT_FALSE(fake1->IsOpen());
    EXPECT_FALSE(fake2->IsOpen());
    EXPECT_EQ(device->GetStatus(), 1);
    EXPECT_EQ(device->GetActiveLinkCount(), 0);
}
