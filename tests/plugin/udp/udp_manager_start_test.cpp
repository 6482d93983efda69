// UDP Manager start and stop: failures leave nothing open, a second Start is refused, Stop ends a
// receive that waits.
#include "plugin/devices/UdpManager/CUdpManager.h"
#include "plugin/udp/UdpFixture.h"

namespace {

using namespace udptest;

class UdpManagerStart : public UdpDeviceTest {
protected:
    void SetUp() override {
        UdpDeviceTest::SetUp();
        Make(3);
    }
    // Valid only for the device that SetUp makes through factory 3, as the cast is unchecked.
    CUdpManager& Udp() { return *static_cast<CUdpManager*>(device); }
    // Whether the local port can be bound again by someone else.
    bool LocalPortIsFree() {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        // The address stays zero, which is INADDR_ANY, so the probe asks for the port on all local
        // interfaces and not just on loopback.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(localPort);
        bool free = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        // The probe must let go of the port at once, or it would itself block the next Start.
        closesocket(s);
        return free;
    }
};

TEST_F(UdpManagerStart, FailedStartsLeaveNothingOpen) {
    SOCKET remote = NewPeer();
    const std::string good = "127.0.0.1 : " + std::to_string(LocalPort(remote));
    struct Case {
        std::string hosts;
        const char* error; // after the bracketed name
    };
    const Case cases[] = {
        {good + ",no-such-host.invalid : 5", "Cannot resolve name no-such-host.invalid"},
        {"no-such-host.invalid : 5," + good, "Cannot resolve name no-such-host.invalid"},
    };
    for (const Case& c : cases) {
        host.ClearLines();
        ASSERT_TRUE(device->SetSettings(Text(localPort, c.hosts).c_str()));
        EXPECT_FALSE(device->Start()) << c.hosts;
        EXPECT_TRUE(host.HasLine(1, Bracketed(c.error))) << c.hosts;
        EXPECT_FALSE(host.HasLine(2, Bracketed("Initialization...OK")));
        EXPECT_EQ(Udp().m_listenSocket.load(), INVALID_SOCKET);
        for (const CUdpManager::ClientPtr& client : Udp().m_remoteHosts)
            EXPECT_EQ(client->m_socket, INVALID_SOCKET) << client->Host;
        EXPECT_TRUE(LocalPortIsFree());
        EXPECT_TRUE(DevicePortIsFree());
    }

    // The local port is taken.
    SOCKET holder = NewPeer();
    ASSERT_TRUE(device->SetSettings(Text(LocalPort(holder), good).c_str()));
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(
        host.HasLine(1, Bracketed(("Cannot listen port " + std::to_string(LocalPort(holder))).c_str())));
    EXPECT_TRUE(DevicePortIsFree());

    // No such serial port: nothing else is tried.
    host.ClearLines();
    ASSERT_TRUE(device->SetSettings(("0;9999;" + std::string(kSerialRecord) + ";" + good).c_str()));
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.HasLine(1, "[UdpManager: COM9999 => UDP:0] COM port initialization failed"));
    EXPECT_FALSE(host.HasLine(3, "Opening listening port"));

    // After all that, a good start works.
    ASSERT_TRUE(StartOnLocalPort(good));
    ASSERT_TRUE(WritePeer("works"));
    EXPECT_EQ(ReceiveDatagram(remote), "works");
}

TEST_F(UdpManagerStart, SecondStartIsRefusedAndChangesNothing) {
    SOCKET remote = NewPeer();
    ASSERT_TRUE(StartOnLocalPort("127.0.0.1 : " + std::to_string(LocalPort(remote))));
    const SOCKET listening = Udp().m_listenSocket.load();
    const SOCKET sending = Udp().m_remoteHosts[0]->m_socket;
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.HasLine(1, Bracketed("COM port initialization failed")));
    EXPECT_EQ(Udp().m_listenSocket.load(), listening);
    EXPECT_EQ(Udp().m_remoteHosts[0]->m_socket, sending);
    ASSERT_TRUE(WritePeer("still"));
    EXPECT_EQ(ReceiveDatagram(remote), "still");
    ASSERT_TRUE(SendDatagram(remote, localPort, "both ways"));
    EXPECT_EQ(ReadPeer(9), "both ways");
}

TEST_F(UdpManagerStart, StopEndsAReceiveThatWaitsAndClosesTheSocketOnce) {
    ASSERT_TRUE(device->SetSettings(Text(localPort, "").c_str()));
    // Repeating on one device shows that each Stop leaves a state from which Start works again.
    // Clearing the lines makes every round log its own thread end.
    for (int round = 0; round < 3; ++round) {
        host.ClearLines();
        ASSERT_TRUE(device->Start());
        EXPECT_NE(Udp().m_listenSocket.load(), INVALID_SOCKET);
        // Proves that the probe notices the device's socket, without which the later check for a
        // free port would say little.
        EXPECT_FALSE(LocalPortIsFree());
        // Nothing is sent: the receiving thread stays in recvfrom until Stop closes the socket.
        EXPECT_TRUE(device->Stop());
        EXPECT_TRUE(host.HasLine(3, "ServerThread: exiting"));
        EXPECT_FALSE(Udp().m_comPortThread.IsStarted());
        EXPECT_FALSE(Udp().m_serverThread.IsStarted());
        // The member is reset as well as the socket closed, so a further Stop finds no handle to
        // close again.
        EXPECT_EQ(Udp().m_listenSocket.load(), INVALID_SOCKET);
        EXPECT_TRUE(LocalPortIsFree());
        EXPECT_TRUE(DevicePortIsFree());
    }
    // Stop on a stopped device.
    EXPECT_TRUE(device->Stop());
}

} // namespace
