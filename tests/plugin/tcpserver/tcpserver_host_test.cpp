// The whole path: ferrowind-host run with a port line and a TcpServer line, on a pseudo-terminal.
#include "plugin/tcpserver/HostProcess.h"
#include "plugin/tcpserver/TcpServerFixture.h"

namespace {

using namespace tcpservertest;
using namespace std::chrono_literals;

TEST_F(TcpServerTest, HostRunExposesThePortUntilTerminated) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    HostProcess process;
    ASSERT_TRUE(process.Start("# TcpServer on a pseudo-terminal\nport " + comName + " = " + pty.Path() +
                              "\ndevice TcpServer = " + settings.Text() + "\n"));
    SOCKET client = INVALID_SOCKET;
    ASSERT_TRUE(fwtest::WaitUntil([&] {
        return (client = Connect(static_cast<u_short>(settings.dataPort))) != INVALID_SOCKET;
    })) << process.Output();
    // Port data reaches a client once the host has registered it: markers until one arrives.
    u_long nonBlocking = 1;
    ioctlsocket(client, FIONBIO, &nonBlocking);
    char byte = 0;
    ASSERT_TRUE(fwtest::WaitUntil([&] { return pty.Write("s") && recv(client, &byte, 1, 0) == 1; }));
    u_long blocking = 0;
    ioctlsocket(client, FIONBIO, &blocking);

    // Markers still on their way come before the separator.
    const std::string fromPort = Pattern(256 << 10, 3);
    ASSERT_TRUE(pty.Write("|" + fromPort));
    while (byte != '|' && recv(client, &byte, 1, 0) == 1) {
    }
    ASSERT_EQ(byte, '|');
    EXPECT_TRUE(ReadFromSocket(client, fromPort.size()) == fromPort);

    const std::string toPort = Pattern(256 << 10, 4);
    ASSERT_EQ(send(client, toPort.data(), static_cast<int>(toPort.size()), 0),
              static_cast<int>(toPort.size()));
    EXPECT_TRUE(pty.Read(toPort.size(), 10s) == toPort);

    EXPECT_EQ(process.Stop(), 0);
    const std::string output = process.Output();
    EXPECT_NE(output.find("[TcpServer: TCP " + comName + " : " + std::to_string(settings.dataPort) +
                          ",0] Initialization...OK"),
              std::string::npos)
        << output;
    EXPECT_EQ(recv(client, &byte, 1, 0), 0) << "the host closed its clients";
}

} // namespace
