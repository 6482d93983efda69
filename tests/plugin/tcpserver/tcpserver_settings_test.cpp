// Settings texts and the ways Start fails, each leaving nothing open.
#include "plugin/tcpserver/TcpServerFixture.h"

namespace {

using namespace tcpservertest;

// The texts go to one device in turn, so each step checks both what its own text sets and what the
// text before it left behind.
TEST_F(TcpServerTest, SettingsResetLineFollowAndAddressAndKeepWhatWasParsed) {
    CTcpServer& server = Server();
    EXPECT_TRUE(device->SetSettings("5555;3;v001,115200,8,0,0,1,1,10,0,0,0,0"));
    EXPECT_STREQ(device->GetDisplayName(), "TcpServer: TCP COM3 : 5555,0");
    // This text ends after the serial record. Line follow and the address therefore show their
    // reset values, on and empty.
    EXPECT_TRUE(server.m_lineFollow);
    EXPECT_EQ(server.m_interfaceAddress, "");
    EXPECT_FALSE(server.m_readOnly);
    EXPECT_FALSE(server.m_writeOnly);
    EXPECT_EQ(server.m_controlPort, 0);

    // The full form: data port, COM number, serial record, line follow, address, read-only,
    // write-only, control port. The control port appears as the last number of the display name,
    // which was 0 above.
    ASSERT_TRUE(device->SetSettings("6000;4;v001,9600,8,0,0,1,1,10,0,0,0,0;0;127.0.0.1;1;0;6001"));
    EXPECT_STREQ(device->GetDisplayName(), "TcpServer: TCP COM4 : 6000,6001");
    EXPECT_FALSE(server.m_lineFollow);
    EXPECT_TRUE(server.m_readOnly);
    EXPECT_EQ(server.m_serialSettings.BaudRate, 9600);
    const std::string kept = device->GetSettings();

    // Too few fields: only the resets take effect.
    EXPECT_FALSE(device->SetSettings("7000;5"));
    EXPECT_TRUE(server.m_lineFollow);
    EXPECT_EQ(server.m_interfaceAddress, "");
    // The 7000 of the refused text was not stored, so the field count is checked before the first
    // field is taken.
    EXPECT_EQ(server.m_dataPort, 6000);
    EXPECT_EQ(device->GetSettings(), kept);

    // A bad serial record: the fields before it are taken, the name and the kept text are not.
    EXPECT_FALSE(device->SetSettings("7000;5;v001,1,2;0"));
    EXPECT_EQ(server.m_dataPort, 7000);
    EXPECT_EQ(server.m_serialPortNumber, 5);
    // After this failure the members and the name disagree: the data port is 7000 and the COM
    // number 5, while the name still shows COM4 and 6000.
    EXPECT_STREQ(device->GetDisplayName(), "TcpServer: TCP COM4 : 6000,6001");
    EXPECT_EQ(device->GetSettings(), kept);
    EXPECT_TRUE(server.m_readOnly) << "fields after the failure keep their values";
}

TEST_F(TcpServerTest, StopOfADeviceWithoutPortTouchesNothing) {
    EXPECT_TRUE(device->Stop());
    EXPECT_EQ(device->GetStatus(), 3);
}

// Each way Start can fail, with the line it logs.
struct StartFailure {
    const char* name;
    // A format whose %s takes the display name. It is the text after translation, so it need not
    // be the key that the device looks up.
    const char* line;
    // Changes the settings before they reach the device. Sockets that occupy a port go into
    // `held`, and the test closes them. A plain function pointer, so the lambdas below cannot
    // capture.
    void (*arrange)(Settings&, std::vector<SOCKET>& held);
    bool mapPort;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const StartFailure& c, std::ostream* out) {
    *out << c.name;
}

// Serves two ends: it occupies a port before Start, and it probes afterwards whether a port can be
// taken again.
SOCKET Hold(u_short port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = fwtest::LoopbackAddress(port);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(s, 5);
    return s;
}

class StartFails : public TcpServerTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFails, LogsItsLineAndLeavesNothingOpen) {
    const StartFailure& c = GetParam();
    std::unique_ptr<PtyPeer> pty;
    if (c.mapPort)
        pty = std::make_unique<PtyPeer>(comName);
    // Chosen before `arrange` runs, because ControlPortInUse binds this very number.
    settings.controlPort = FreePort();
    std::vector<SOCKET> held;
    c.arrange(settings, held);
    ASSERT_TRUE(Configure());
    // Only the ReadOnlyAndWriteOnly case expects the translated line. The other cases have no
    // entry here and expect the English text.
    host.translations_["[%s] COM port read-only cannot be used with write-only"] =
        "[%s] nur lesen oder schreiben";
    EXPECT_FALSE(device->Start());
    const std::string expected = FormatText(c.line, device->GetDisplayName());
    EXPECT_TRUE(host.HasLine(1, expected)) << expected;
    // Must come before the port checks, or the test's own sockets would make the ports look taken.
    for (SOCKET s : held)
        closesocket(s);

    // The serial port, the data port and the control port are all free again.
    HANDLE port = CreateFileA(("\\\\.\\" + comName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // Share mode 0 asks for the port exclusively, so a handle left open by the failed Start would
    // make this fail. Without a mapped port there is nothing to open.
    EXPECT_EQ(port != INVALID_HANDLE_VALUE, c.mapPort);
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
    for (int number : {settings.dataPort, settings.controlPort}) {
        SOCKET again = Hold(static_cast<u_short>(number));
        // Hold does not report a failed bind. The port number read back from the socket shows
        // whether it got the port.
        EXPECT_EQ(fwtest::LocalPort(again), number);
        closesocket(again);
    }
    // A later Start with good settings works.
    if (c.mapPort) {
        // Undoes what the cases changed: the address and the two flags. The port numbers can stay,
        // since the held sockets are closed by now.
        Settings good = settings;
        good.address = "127.0.0.1";
        good.readOnly = good.writeOnly = 0;
        ASSERT_TRUE(device->SetSettings(good.Text().c_str()));
        EXPECT_TRUE(device->Start());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFails,
    ::testing::Values(
        StartFailure{"ReadOnlyAndWriteOnly", "[%s] nur lesen oder schreiben",
                     [](Settings& s, std::vector<SOCKET>&) { s.readOnly = s.writeOnly = 1; }, true},
        StartFailure{"NoSuchPort", "[%s] COM port initialization failed",
                     [](Settings&, std::vector<SOCKET>&) {}, false},
        StartFailure{"AddressNotLocal", "[%s] TCP control port initialization failed",
                     [](Settings& s, std::vector<SOCKET>&) { s.address = "203.0.113.9"; }, true},
        StartFailure{"AddressUnreadable", "[%s] TCP control port initialization failed",
                     [](Settings& s, std::vector<SOCKET>&) { s.address = "not an address"; }, true},
        StartFailure{"ControlPortInUse", "[%s] TCP control port initialization failed",
                     [](Settings& s, std::vector<SOCKET>& held) {
                         held.push_back(Hold(static_cast<u_short>(s.controlPort)));
                     },
                     true},
        StartFailure{"DataPortInUse", "[%s] TCP data port initialization failed",
                     [](Settings& s, std::vector<SOCKET>& held) {
                         held.push_back(Hold(static_cast<u_short>(s.dataPort)));
                     },
                     true}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.name); });

} // namespace
