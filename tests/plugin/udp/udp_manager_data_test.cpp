// UDP Manager traffic: serial chunks to every remote host, datagrams to the port, spies.
#include "plugin/devices/UdpManager/CUdpManager.h"
#include "plugin/udp/UdpFixture.h"
#include "support/FakePortOutput.h"

#include <future>

namespace {

using namespace udptest;

class UdpManagerData : public UdpDeviceTest {
protected:
    void SetUp() override {
        UdpDeviceTest::SetUp();
        Make(3);
    }
    // The cast is unchecked and fits only because SetUp makes the device through factory 3.
    CUdpManager& Udp() { return *static_cast<CUdpManager*>(device); }
};

TEST_F(UdpManagerData, EveryRemoteHostGetsEveryChunkAndDatagramsReachThePort) {
    SOCKET first = NewPeer(), second = NewPeer();
    // Entries read "host : port" and are separated by commas. One is given by name to cover
    // resolving, and the last repeats the first.
    const std::string hosts = "127.0.0.1 : " + std::to_string(LocalPort(first)) +
                              ",localhost : " + std::to_string(LocalPort(second)) +
                              ",127.0.0.1 : " + std::to_string(LocalPort(first));
    ASSERT_TRUE(device->SetSettings(Text(localPort, hosts).c_str()));
    RecordingSpy spy;
    ASSERT_TRUE(device->AddSpy(&spy));
    ASSERT_TRUE(device->Start());
    EXPECT_TRUE(host.HasLine(2, Bracketed("Initialization...OK")));
    for (const char* line : {"Opening listening port", "Opening client connections",
                             "Opening client connection", "Creating thread1", "Creating thread2"})
        EXPECT_TRUE(host.HasLine(3, line)) << line;

    const std::string chunk = "serial chunk";
    ASSERT_TRUE(WritePeer(chunk));
    // The first host is listed twice: it gets each chunk twice.
    EXPECT_EQ(ReceiveDatagram(first), chunk);
    EXPECT_EQ(ReceiveDatagram(second), chunk);
    // The second copy was queued on the same socket, so reading `second` in between loses nothing.
    EXPECT_EQ(ReceiveDatagram(first), chunk);
    // Reports are made per send and not per chunk: one chunk to three entries gives three reports.
    // The last may follow its datagram, hence the wait.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return spy.Reports().size() == 3; }));
    for (const std::string& report : spy.Reports())
        EXPECT_EQ(report, "From COM port/0/0/" + std::to_string(chunk.size()));
    EXPECT_EQ(spy.Bytes(0), chunk + chunk + chunk);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return host.HasLine(3, "COM port thread: continue execution"); }));
    EXPECT_TRUE(host.HasLine(3, "COM port thread: got data from COM port"));

    // Any sender reaches the port, whether listed or not; a datagram longer than 1024 bytes comes whole.
    SOCKET stranger = NewPeer();
    const std::string big = Pattern(3000, 1);
    ASSERT_TRUE(SendDatagram(stranger, localPort, "to port"));
    EXPECT_EQ(ReadPeer(7), "to port");
    ASSERT_TRUE(SendDatagram(first, localPort, big));
    EXPECT_TRUE(ReadPeer(big.size()) == big);
    // 7 bytes of "to port" plus 3000 of the pattern. The report may come after the bytes are
    // readable at the far end.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return spy.Bytes(1).size() == 7 + big.size(); }));
    EXPECT_TRUE(spy.Bytes(1) == "to port" + big);
    // Index 3 follows the three reports of the serial chunk. Data from UDP has direction 1 here,
    // whereas the Simple UDP Manager reports it as 0.
    EXPECT_EQ(spy.Reports()[3], "From UDP/1/0/7");
    EXPECT_TRUE(host.HasLine(3, "ServerThread: Sending data to COM port"));
    // Done before the local spy goes out of scope, as TearDown would otherwise stop a device that
    // still refers to it.
    device->RemoveSpy(&spy);

    EXPECT_TRUE(device->Stop());
    // Checked without waiting, so the receiving thread must have logged its end before Stop
    // returned.
    EXPECT_TRUE(host.HasLine(3, "ServerThread: exiting"));
    // Trace lines carry no name.
    for (const fwtest::LogLine& line : host.Lines()) {
        // Lines of the other levels do carry the bracketed name, as the "Initialization...OK"
        // check above shows.
        if (line.level == 3) {
            EXPECT_NE(line.text[0], '[') << line.text;
        }
    }
    EXPECT_TRUE(DevicePortIsFree());
}

// Socket addresses hold 16-bit ports, so adding 65536 changes nothing: 5000 + 65536 = 70536, whose
// low 16 bits are 5000 again. The test does this to the local and the remote port alike.
TEST_F(UdpManagerData, PortNumbersKeepTheirLow16Bits) {
    SOCKET remote = NewPeer();
    const std::string hosts = "127.0.0.1 : " + std::to_string(LocalPort(remote) + 65536);
    ASSERT_TRUE(device->SetSettings(Text(localPort + 65536, hosts).c_str()));
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(WritePeer("low bits"));
    EXPECT_EQ(ReceiveDatagram(remote), "low bits");
    ASSERT_TRUE(SendDatagram(remote, localPort, "back"));
    EXPECT_EQ(ReadPeer(4), "back");
}

TEST_F(UdpManagerData, WithoutHostsChunksAreDroppedUnreported) {
    ASSERT_TRUE(device->SetSettings(Text(localPort, "").c_str()));
    RecordingSpy spy;
    device->AddSpy(&spy);
    ASSERT_TRUE(device->Start());
    EXPECT_FALSE(host.HasLine(3, "Opening client connection"));
    ASSERT_TRUE(WritePeer("nowhere"));
    // Waits until the thread is done with the chunk. Only then does a single report later on prove
    // that the chunk went unreported.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return host.HasLine(3, "COM port thread: continue execution"); }));
    SOCKET sender = NewPeer();
    ASSERT_TRUE(SendDatagram(sender, localPort, "in"));
    EXPECT_EQ(ReadPeer(2), "in");
    ASSERT_TRUE(fwtest::WaitUntil([&] { return spy.Reports().size() == 1; }));
    // A report of the dropped chunk would have stood here first, as "From COM port".
    EXPECT_EQ(spy.Reports()[0], "From UDP/1/0/2");
    device->RemoveSpy(&spy);
}

TEST_F(UdpManagerData, LocalPortZeroOnlySends) {
    SOCKET remote = NewPeer();
    ASSERT_TRUE(device->SetSettings(Text(0, "127.0.0.1 : " + std::to_string(LocalPort(remote))).c_str()));
    ASSERT_TRUE(device->Start());
    // Port 0 means no listening: there is no socket and no receiving thread, but the serial side
    // runs and sends as usual.
    EXPECT_EQ(Udp().m_listenSocket.load(), INVALID_SOCKET);
    EXPECT_FALSE(host.HasLine(3, "Creating thread2"));
    EXPECT_FALSE(Udp().m_serverThread.IsStarted());
    ASSERT_TRUE(WritePeer("out only"));
    EXPECT_EQ(ReceiveDatagram(remote), "out only");
    EXPECT_TRUE(device->Stop());
    // A thread that was never started has no end to log, and Stop succeeds without it.
    EXPECT_FALSE(host.HasLine(3, "ServerThread: exiting"));
}

TEST_F(UdpManagerData, RestartGivesEveryHostANewSocketAndClosesTheOld) {
    SOCKET remote = NewPeer();
    ASSERT_TRUE(StartOnLocalPort("127.0.0.1 : " + std::to_string(LocalPort(remote))));
    const SOCKET old = Udp().m_remoteHosts[0]->m_socket;
    ASSERT_NE(old, INVALID_SOCKET);
    EXPECT_TRUE(device->Stop());
    // The records keep their sockets through Stop.
    EXPECT_EQ(Udp().m_remoteHosts[0]->m_socket, old);
    ASSERT_TRUE(device->Start());
    const SOCKET renewed = Udp().m_remoteHosts[0]->m_socket;
    EXPECT_NE(renewed, old);
    sockaddr_in address{};
    int length = sizeof(address);
    EXPECT_NE(getsockname(old, reinterpret_cast<sockaddr*>(&address), &length), 0) << "old socket still open";
    ASSERT_TRUE(WritePeer("again"));
    EXPECT_EQ(ReceiveDatagram(remote), "again");
    ASSERT_TRUE(SendDatagram(remote, localPort, "again in"));
    EXPECT_EQ(ReadPeer(8), "again in");
}

TEST_F(UdpManagerData, DestroyedWhileRunningStopsFirst) {
    SOCKET remote = NewPeer();
    ASSERT_TRUE(StartOnLocalPort("127.0.0.1 : " + std::to_string(LocalPort(remote))));
    ASSERT_TRUE(WritePeer("last"));
    EXPECT_EQ(ReceiveDatagram(remote), "last");
    device->Release();
    device = nullptr;
    EXPECT_TRUE(host.HasLine(3, "ServerThread: exiting"));
    EXPECT_TRUE(DevicePortIsFree());
    // The local port is free again too.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockets.push_back(s);
    sockaddr_in address = LoopbackAddress(localPort);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
}

TEST_F(UdpManagerData, StopEndsAPortWriteThatTheFarEndNeverTakes) {
    SOCKET sender = NewPeer();
    ASSERT_TRUE(StartOnLocalPort(""));
    // The far end holds 4 MiB and reads nothing, and write time-outs of 0 never end a write: once
    // the far end is full, the receiving thread is inside a write that cannot finish by itself.
    const std::string datagram = Pattern(60000, 2);
    ASSERT_TRUE(fwtest::WaitUntil(
        [&] {
            SendDatagram(sender, localPort, datagram);
            return PeerQueued() == (4u << 20);
        },
        std::chrono::seconds(30)));
    auto stopped = std::async(std::launch::async, [&] { return device->Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
    EXPECT_TRUE(host.HasLine(3, "ServerThread: exiting"));
    EXPECT_TRUE(DevicePortIsFree());
}

} // namespace

TEST_F(UdpManagerData, ADatagramThatDidNotReachThePortIsNotReported) {
    // The device's end of the cable is a fake port whose next write fails.
    std::shared_ptr<fw::FakePort> fake = fw_CreateFakePort(deviceCom.c_str());
    ASSERT_TRUE(fake);
    ASSERT_TRUE(device->SetSettings(Text(localPort, "").c_str()));
    RecordingSpy spy;
    device->AddSpy(&spy);
    ASSERT_TRUE(device->Start());
    fake->FailCalls("WriteFile", 1);
    SOCKET sender = NewPeer();
    ASSERT_TRUE(SendDatagram(sender, localPort, "lost"));
    ASSERT_TRUE(fwtest::WaitUntil([&] { return fake->CountCalls("WriteFile") >= 1; }));
    ASSERT_TRUE(SendDatagram(sender, localPort, "kept"));
    EXPECT_EQ(fwtest::TakeFakeOutput(*fake, 4), "kept");
    ASSERT_TRUE(fwtest::WaitUntil([&] { return !spy.Reports().empty(); }));
    device->RemoveSpy(&spy);
    EXPECT_EQ(spy.Bytes(1), "kept");
}
