// Settings texts with their resets, the display name, and Starts that must leave nothing open.
#include "plugin/tcpclient/TcpClientFixture.h"

namespace {

using namespace tcpclienttest;

// Every case starts from a device that accepted kEarlier (line flag off, time-out 7, script "old",
// read-only, control port 99).
const std::string kEarlier = std::string("earlier;1;2;") + kSerialRecord + ";0;7;old;1;0;99";

// A settings text and the fields expected after it was applied on top of kEarlier. The fields are
// listed for refused texts too, because a refusal does not put back what was changed before it.
struct SettingsCase {
    const char* name;
    std::string text;
    bool accepted;
    std::string host;
    int dataPort, comNumber;
    bool lineFollow;
    int readTimeout;
    std::string script;
    bool readOnly, writeOnly;
    int controlPort;
};

class TcpClientSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(TcpClientSettings, FieldsResetsAndKeptText) {
    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
    GetPluginFactory(&host, 1)->CreateDevice(&device);
    ASSERT_NE(device, nullptr);
    // The earlier text gives every field a known value, so a field that was reset can be told from
    // one that was left alone.
    ASSERT_TRUE(device->SetSettings(kEarlier.c_str()));
    const std::string earlierName = device->GetDisplayName();

    const SettingsCase& c = GetParam();
    EXPECT_EQ(device->SetSettings(c.text.c_str()), c.accepted);
    // The cast gives access to the parsed fields, which can differ from the text that GetSettings
    // returns after a refusal.
    CTcpClient& client = *static_cast<CTcpClient*>(device);
    EXPECT_EQ(client.m_host, c.host);
    EXPECT_EQ(client.m_dataPort, c.dataPort);
    EXPECT_EQ(client.m_serialPortNumber, c.comNumber);
    EXPECT_EQ(client.m_lineFollow, c.lineFollow);
    EXPECT_EQ(client.m_readTimeout, c.readTimeout);
    EXPECT_EQ(client.m_scriptName, c.script);
    EXPECT_EQ(client.m_readOnly, c.readOnly);
    EXPECT_EQ(client.m_writeOnly, c.writeOnly);
    EXPECT_EQ(client.m_controlPort, c.controlPort);
    if (c.accepted) {
        // The text comes back as it was given and is not rebuilt from the fields: " h ;
        // 12x;abc;..." keeps its spaces and letters although 12 and 0 were read from it.
        EXPECT_EQ(device->GetSettings(), c.text);
        EXPECT_EQ(device->GetDisplayName(), "TcpClient: TCP COM" + std::to_string(c.comNumber) + " => " +
                                                c.host + ":" + std::to_string(c.dataPort) + "," +
                                                std::to_string(c.controlPort));
    } else {
        // A refused text leaves the stored text and the display name at the earlier ones, even
        // when fields have moved on. After "h;5;6;v001,1,2" the host field is "h", but the name is
        // still the earlier one.
        EXPECT_EQ(device->GetSettings(), kEarlier);
        EXPECT_EQ(device->GetDisplayName(), earlierName);
    }
    // The recording host is local to this test, so the device is released before that host goes
    // away.
    device->Release();
    GetPluginFactory(nullptr, 99);
}

// The cases show the order of reading. Three fields are refused with only the line flag turned on.
// A bad record is refused after host, ports and an empty script were set. Missing later fields
// keep 7, read-only and 99. The line flag is on for 1 alone, so 2 turns it off, while 2 does turn
// read-only on. "12x" gives 12, "abc" gives 0, and 99999999999 is held at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Texts, TcpClientSettings,
    ::testing::Values(
        SettingsCase{"ThreeFieldsRejectedYetLineFlagOn", "h;5;6", false, "earlier", 1, 2, true, 7, "old",
                     true, false, 99},
        SettingsCase{"BadRecordKeepsWhatWasReadBeforeIt", "h;5;6;v001,1,2", false, "h", 5, 6, true, 7, "",
                     true, false, 99},
        SettingsCase{"FourFieldsKeepTheRestButResetFlagAndScript", std::string("h;5;6;") + kSerialRecord,
                     true, "h", 5, 6, true, 7, "", true, false, 99},
        SettingsCase{"EveryField",
                     std::string("host.example;2000;-1;") + kSerialRecord + ";1;30;Echo;0;1;2001", true,
                     "host.example", 2000, -1, true, 30, "Echo", false, true, 2001},
        SettingsCase{"LineFlagOnlyExactlyOneReadOnlyAnyNonZero",
                     std::string("h;5;6;") + kSerialRecord + ";2;0;;2;0;0", true, "h", 5, 6, false, 0, "",
                     true, false, 0},
        SettingsCase{"NumbersReadAsAtoi", std::string(" h ; 12x;abc;") + kSerialRecord + "; 1;99999999999",
                     true, " h ", 12, 0, true, 2147483647, "", true, false, 99}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST_F(TcpClientTest, NewDeviceHasEmptyTextsAndNoPort) {
    EXPECT_STREQ(device->GetDisplayName(), "");
    EXPECT_STREQ(device->GetSettings(), "");
    // Status 3 goes with having no serial port number, as opposed to 2 for a device that has one
    // but is not connected.
    EXPECT_EQ(device->GetStatus(), 3);
    EXPECT_EQ(device->GetActiveLinkCount(), 0);
    EXPECT_TRUE(device->IsSpyingSupported());
}

// A setup with which Start must fail, and the line it must log. The three cases are a conflict of
// flags, a device without a port and a port that cannot be opened.
struct FailedStart {
    const char* name;
    int comNumber; // 0: the fixture's port
    int readOnly, writeOnly;
    const char* message;
};

class TcpClientFailedStart : public TcpClientTest, public ::testing::WithParamInterface<FailedStart> {};

TEST_P(TcpClientFailedStart, LogsWhyAndLeavesNothingOpen) {
    const FailedStart& c = GetParam();
    // The conflict case leaves the fixture's real port in place, so the flags are the only reason
    // for its failure.
    if (c.comNumber)
        settings.comNumber = c.comNumber;
    settings.readOnly = c.readOnly;
    settings.writeOnly = c.writeOnly;
    ASSERT_TRUE(Configure());
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.HasLine(1, Prefix() + c.message));
    // Start connects before it returns: no connection was made, and the serial port is free.
    EXPECT_FALSE(data.HasPending());
    // Opening the fixture's port exclusively would fail if the device had kept a handle on it.
    HANDLE port = CreateFileA(("\\\\.\\" + comName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    CloseHandle(port);
    // Only the port number -1 gives status 3. Port 99 does not exist either, but it is a number,
    // so the device reports 2 like any stopped one.
    EXPECT_EQ(device->GetStatus(), c.comNumber == -1 ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TcpClientFailedStart,
    ::testing::Values(FailedStart{"ReadOnlyAndWriteOnly", 0, 1, 1,
                                  "COM port read-only/write-only setting conflict"},
                      FailedStart{"NoSerialPort", -1, 0, 0, "COM port initialization failed"},
                      FailedStart{"PortThatDoesNotExist", 99, 0, 0, "COM port initialization failed"}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return info.param.name; });

TEST_F(TcpClientTest, StartWhileRunningChangesNothingAndSettingsWaitForTheNextStart) {
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    // A second Start reports false and must leave the first connection alone, so no new one may be
    // waiting at the listener.
    EXPECT_FALSE(device->Start());
    EXPECT_FALSE(data.HasPending());
    // Taken while running, without a line; the host, the data port and the record wait for the next
    // Start. A refused text changes nothing and says nothing either.
    Listener other;
    // The changes go into a copy, so the fixture's own settings still describe the connection that
    // is running.
    Settings next = settings;
    next.host = "localhost";
    next.dataPort = other.Port();
    // The log is emptied here so that the check below sees just what the two SetSettings calls
    // write.
    host.ClearLines();
    EXPECT_TRUE(device->SetSettings(next.Text().c_str()));
    EXPECT_EQ(device->GetSettings(), next.Text());
    EXPECT_FALSE(device->SetSettings("other;1;2"));
    EXPECT_EQ(device->GetSettings(), next.Text());
    EXPECT_TRUE(host.Lines().empty());
    // Traffic still crosses the old connection and the new listener has seen nothing, so the
    // stored text has not reached the running device.
    ASSERT_TRUE(PeerWrite("same"));
    EXPECT_EQ(ReadFromSocket(s, 4), "same");
    EXPECT_FALSE(other.HasPending());
    // The new host and port are taken up only by this Stop and Start.
    EXPECT_TRUE(device->Stop());
    EXPECT_TRUE(device->Start());
    EXPECT_NE(other.Accept(), INVALID_SOCKET);
}

// Unlike the host and the data port, these two settings act on a running device. Each Configure
// below comes without a Stop, and its effect is seen at the sockets.
TEST_F(TcpClientTest, ReadTimeOutAndControlPortGivenWhileRunningReachTheThreads) {
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET first = data.Accept();
    ASSERT_NE(first, INVALID_SOCKET);
    // A control port now: the connection thread opens the control connection.
    Listener control;
    settings.controlPort = control.Port();
    ASSERT_TRUE(Configure());
    SOCKET lines = control.Accept();
    ASSERT_NE(lines, INVALID_SOCKET);
    // The device is connected again in full before the next setting is changed, so each step
    // starts from a steady state.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return device->GetStatus() == 0; }));
    // A read time-out now: an idle data connection is restarted.
    settings.readTimeout = 1;
    ASSERT_TRUE(Configure());
    // No data is ever sent in this test, so one second of real time is enough to reach the new
    // limit.
    EXPECT_TRUE(SeesClose(first));
    EXPECT_NE(data.Accept(), INVALID_SOCKET);
    // No control port again: the control connection is closed.
    settings.controlPort = 0;
    ASSERT_TRUE(Configure());
    // The socket accepted under the earlier setting must see the close, which shows that the
    // thread acts on the port number going back to 0.
    EXPECT_TRUE(SeesClose(lines));
}

TEST_F(TcpClientTest, LineFlagGivenWhileRunningReachesTheConnectionThread) {
    // RTS and DTR are raised when the port opens; with the line flag off, a lost connection leaves them.
    settings.record = "v001,115200,8,0,0,1,1,10,0,0,0,0";
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    // Both lines are up before the connection is lost, so the later checks can tell lines left
    // alone from lines that were never raised.
    ASSERT_TRUE(PeerSees(MS_CTS_ON | MS_DSR_ON));
    // With the listener gone first, no reconnect can succeed, and the device stays at status 2 for
    // the rest of the test.
    data.Shut();
    data.Forget(s);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return device->GetStatus() == 2; }));
    // Status 2 means that the loss was noticed, so lines that are still up were left so on purpose
    // and not for lack of time.
    EXPECT_TRUE(PeerSees(MS_CTS_ON | MS_DSR_ON));
    // With the flag on, the next pass that cannot reconnect drops them.
    settings.lineFollow = 1;
    ASSERT_TRUE(Configure());
    // Nothing but the flag changed since the last check, so the drop shows that the running thread
    // reads it anew.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(0); }));
}

} // namespace
