// Data between the serial port and the data connection, reconnection, the read time-out, read-only
// and write-only, spies and Stop.
#include "plugin/tcpclient/TcpClientFixture.h"
#include "support/FakePortOutput.h"

#include <fw/clock.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace tcpclienttest;

// Gathers the spied bytes by direction: 1 goes to fromPort and any other value to fromSocket. The
// mutex lets the test poll Sizes while callbacks are still appending.
class RecordingSpy : public IDeviceSpyInterface {
public:
    void OnSpyData(IPelkDevice* device, const unsigned char* data, int length, int direction, int reserved,
                   const char* label) override {
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(reserved, 0);
        std::string& bytes = direction == 1 ? fromPort : fromSocket;
        bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        // Label and direction are kept as one entry, such as "From socket/0", so a label reported
        // with the wrong direction shows up as an extra member of the set.
        labels.insert(std::string(label) + "/" + std::to_string(direction));
        devices.insert(device);
    }
    size_t Sizes() {
        std::lock_guard<std::mutex> guard(mutex);
        return fromPort.size() + fromSocket.size();
    }
    std::mutex mutex;
    std::string fromPort, fromSocket;
    std::set<std::string> labels;
    std::set<IPelkDevice*> devices;
};

TEST_F(TcpClientTest, BytesCrossBothWaysWholeWithSpiesAndTraceLines) {
    ASSERT_TRUE(Configure());
    RecordingSpy spy;
    ASSERT_TRUE(device->AddSpy(&spy));
    ASSERT_TRUE(device->Start());
    EXPECT_TRUE(host.HasLine(2, Prefix() + "Initialization...OK"));
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(device->GetStatus(), 0);
    EXPECT_EQ(device->GetActiveLinkCount(), 1);

    const std::string toNetwork = Pattern(300000, 1);
    const std::string toPort = Pattern(200000, 2);
    std::string fromNetwork, fromPort;
    // Each direction is drained on a thread of its own, because the main thread sends 200000 bytes
    // and then 300000. Without the readers the second transfer would have to wait until buffers
    // along the way had taken all of the first.
    std::thread reader([&] { fromNetwork = ReadFromSocket(s, toNetwork.size()); });
    std::thread portReader([&] { fromPort = PeerRead(toPort.size()); });
    ASSERT_TRUE(SendAll(s, toPort));
    ASSERT_TRUE(PeerWrite(toNetwork));
    reader.join();
    portReader.join();
    // The strings are compared inside EXPECT_TRUE so that a mismatch prints a size and not
    // hundreds of thousands of bytes.
    EXPECT_TRUE(fromNetwork == toNetwork) << fromNetwork.size();
    EXPECT_TRUE(fromPort == toPort) << fromPort.size();

    // Both ends having their bytes does not show that the spy was told of the last block, so wait
    // until it has counted 500000 bytes before taking it off.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return spy.Sizes() == toNetwork.size() + toPort.size(); }));
    ASSERT_TRUE(device->RemoveSpy(&spy));
    // From here the spy's fields are read without its mutex, which relies on no callback arriving
    // once RemoveSpy has returned.
    EXPECT_TRUE(spy.fromPort == toNetwork);
    EXPECT_TRUE(spy.fromSocket == toPort);
    EXPECT_EQ(spy.labels, (std::set<std::string>{"From COM port/1", "From socket/0"}));
    EXPECT_EQ(spy.devices, (std::set<IPelkDevice*>{device}));
    EXPECT_TRUE(host.HasLineContaining(Prefix() + "Sending from COM to TCP ("));
    EXPECT_TRUE(host.HasLineContaining(Prefix() + "Sending from TCP to COM ("));
    // The level of the trace lines is checked over the whole log: a single "Sending" line at a
    // level other than 3 fails the test.
    for (const fwtest::LogLine& line : host.Lines()) {
        if (line.text.find("Sending") != std::string::npos) {
            EXPECT_EQ(line.level, 3) << line.text;
        }
    }
}

TEST_F(TcpClientTest, ReconnectsAfterThePeerClosesAndGoesOn) {
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET first = data.Accept();
    ASSERT_NE(first, INVALID_SOCKET);
    // Dropping the first connection is the only trigger here. The test neither calls Start again
    // nor touches the settings, so the second connection comes from the device itself.
    data.Forget(first);
    SOCKET second = data.Accept();
    ASSERT_NE(second, INVALID_SOCKET);
    ASSERT_TRUE(SendAll(second, "after"));
    EXPECT_EQ(PeerRead(5), "after");
    ASSERT_TRUE(PeerWrite("back"));
    EXPECT_EQ(ReadFromSocket(second, 4), "back");
}

// Listens on a port chosen before; INVALID_SOCKET when another program took it meanwhile.
SOCKET ListenOn(u_short port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = fwtest::LoopbackAddress(port);
    // The conditions are tried in order and stop at the first failure, so bind never gets a bad
    // socket and listen never gets an unbound one. One exit closes the socket for all three.
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(s, 5) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

TEST_F(TcpClientTest, UnreachableHostIsTriedAgainUntilItListens) {
    u_short port = 0;
    closesocket(fwtest::ListenOnLoopback(&port));
    settings.dataPort = port;
    settings.lineFollow = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    EXPECT_TRUE(host.HasLine(1, Prefix() + "TCP data connection cannot be established: connection refused; "
                                           "trying again while the device runs"));
    EXPECT_EQ(device->GetStatus(), 2);
    EXPECT_EQ(device->GetActiveLinkCount(), 0);
    // With the lines following the connection, RTS and DTR stay down meanwhile.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(0); }));
    SOCKET listener = ListenOn(port);
    if (listener == INVALID_SOCKET)
        GTEST_SKIP() << "port taken meanwhile";
    ASSERT_TRUE(Readable(listener, 10s));
    SOCKET s = accept(listener, nullptr, nullptr);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON | MS_DSR_ON); }));
    EXPECT_TRUE(fwtest::WaitUntil([&] { return device->GetStatus() == 0; }));
    ASSERT_TRUE(SendAll(s, "late"));
    EXPECT_EQ(PeerRead(4), "late");
    closesocket(s);
    closesocket(listener);
}

// Atomic, because the test moves the time forward while the device's threads may be reading it
// through TestClock.
std::atomic<DWORD> g_now{1000};
DWORD TestClock() {
    return g_now.load();
}

// Runs the device on a clock that moves only when the test adds to g_now, so time-outs can be
// checked to the millisecond without waiting for them.
class TcpClientTimeoutTest : public TcpClientTest {
protected:
    void SetUp() override {
        g_now = 1000;
        // The clock is replaced before the base SetUp, so whatever the fixture creates sees test
        // time from its first reading.
        fw_SetTickSource(TestClock);
        TcpClientTest::SetUp();
    }
    void TearDown() override {
        // The base is torn down first, and the real tick source comes back only afterwards. The
        // other order would let time jump under a device that may still be running.
        TcpClientTest::TearDown();
        fw_SetTickSource(nullptr);
    }
};

// The limit is 5 seconds, or 5000 ticks. The clock starts at 1000, the byte crosses at 5000,
// nothing may happen at 9000 (4000 idle), and at 10000 (5000 idle) the connection is restarted.
TEST_F(TcpClientTimeoutTest, IdleConnectionIsRestartedAfterTheTimeOut) {
    settings.readTimeout = 5;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET first = data.Accept();
    ASSERT_NE(first, INVALID_SOCKET);
    // Data coming in moves the time of the last data.
    g_now += 4000;
    ASSERT_TRUE(SendAll(first, "x"));
    // Reading the byte at the port shows that the device handled it while the clock stood at 5000.
    // Moving the clock earlier could give the byte a later time and shift the limit.
    EXPECT_EQ(PeerRead(1), "x");
    g_now += 4000;
    // The connection is now 8000 ticks old, which is past the limit, but only 4000 have gone by
    // since the byte. A device counting from the connect would have restarted it already.
    EXPECT_FALSE(data.HasPending());
    EXPECT_FALSE(Readable(first, 0ms));
    // Idle time now equals the limit exactly, so a comparison that needs more than 5000 would fail
    // here.
    g_now += 1000;
    EXPECT_TRUE(SeesClose(first));
    SOCKET second = data.Accept();
    ASSERT_NE(second, INVALID_SOCKET);
    ASSERT_TRUE(SendAll(second, "y"));
    EXPECT_EQ(PeerRead(1), "y");
}

TEST_F(TcpClientTest, ReadOnlyWritesNothingToThePort) {
    settings.readOnly = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(SendAll(s, "dropped"));
    ASSERT_TRUE(PeerWrite("up"));
    EXPECT_EQ(ReadFromSocket(s, 2), "up");
    // Absence can only be checked by waiting. "up" has crossed by now, so the device is known to
    // be running while these 200 ms pass.
    EXPECT_EQ(PeerRead(1, 200ms), "");
}

TEST_F(TcpClientTest, WriteOnlySendsNothingFromThePort) {
    settings.writeOnly = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(PeerWrite("kept"));
    ASSERT_TRUE(SendAll(s, "down"));
    // The opposite direction must still work, which keeps the empty read below from passing merely
    // because the device is idle.
    EXPECT_EQ(PeerRead(4), "down");
    EXPECT_EQ(ReadFromSocket(s, 1, 200ms), "");
}

TEST_F(TcpClientTest, StopWithTrafficClosesEverythingAndStartsAgain) {
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    std::atomic<bool> done{false};
    // Bounded, so the port's input never fills while nobody reads it.
    std::thread feeder([&] {
        // At most 256 blocks of 4096 bytes, or 1 MiB, are sent. The flag ends the loop earlier, at
        // the next block after Stop has returned.
        for (int i = 0; i < 256 && !done; ++i)
            SendAll(s, Pattern(4096, 3));
    });
    ASSERT_TRUE(PeerWrite(Pattern(65536, 4)));
    EXPECT_TRUE(device->Stop());
    done = true;
    EXPECT_TRUE(SeesClose(s));
    feeder.join();
    EXPECT_EQ(device->GetStatus(), 2);
    // A share mode of 0 asks for the port exclusively, so the open succeeds only when the device
    // has given up its own handle.
    HANDLE port = CreateFileA(("\\\\.\\" + comName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    // The test's handle must go before the next Start, which needs the same port.
    CloseHandle(port);
    ASSERT_TRUE(device->Start());
    EXPECT_NE(data.Accept(), INVALID_SOCKET);
}

TEST_F(TcpClientTest, StopEndsAPortWriteThatNobodyDrains) {
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    // The peer's side holds 4 MiB and is never read, and the port's writes have no time-out: the
    // device's write of the rest cannot finish by itself.
    const std::string flood((6 << 20) + 1, 'x');
    std::thread sender([&] { SendAll(s, flood); });
    auto queued = [&] {
        DWORD errors = 0;
        COMSTAT status{};
        // A failed query counts as an empty queue, so WaitUntil simply asks again.
        return ClearCommError(peer, &errors, &status) ? status.cbInQue : 0;
    };
    // A full queue of 4194304 bytes is the sign that the port takes no more, so Stop is called
    // with a write pending.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return queued() == (4u << 20); }, 60s));
    // Stop runs on another thread so that its duration can be measured: taking longer than 30
    // seconds is recorded as a failure.
    auto stopped = std::async(std::launch::async, [&] { return device->Stop(); });
    EXPECT_EQ(stopped.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
    // The sender may still be inside SendAll with bytes that nobody will take. Dropping the socket
    // before the join lets that call end.
    data.Forget(s);
    sender.join();
    HANDLE port = CreateFileA(("\\\\.\\" + comName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    CloseHandle(port);
}

// The network thread dials a connection that gets no answer, which waits up to 3 s: Stop ends that
// connect instead of waiting it out.
TEST_F(TcpClientTest, StopEndsAConnectThatGetsNoAnswer) {
    FullListener full;
    ASSERT_NE(full.Port(), 0);
    struct Case {
        const char* connection;
        int dataPort;
        int controlPort;
    };
    const Case cases[] = {
        {"data", full.Port(), 0},
        {"control", data.Port(), full.Port()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        settings.dataPort = c.dataPort;
        settings.controlPort = c.controlPort;
        ASSERT_TRUE(Configure());
        // Start's own connect waits out its time-out; the thread dials again as soon as it runs.
        ASSERT_TRUE(device->Start());
        const auto before = std::chrono::steady_clock::now();
        EXPECT_TRUE(device->Stop());
        // Before, Stop waited for the thread's connect: up to 3 s.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
        EXPECT_EQ(device->GetStatus(), 2);
    }
}

TEST_F(TcpClientTest, ReleasedWhileRunningStopsFirst) {
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    device->Release();
    // Release gave up the test's hold on the device, so the pointer is cleared to keep later code
    // from using it.
    device = nullptr;
    EXPECT_TRUE(SeesClose(s));
}

} // namespace

TEST_F(TcpClientTest, BytesThatDidNotReachThePortAreNeitherTracedNorReported) {
    std::shared_ptr<fw::FakePort> fake = fw_CreateFakePort(comName.c_str());
    ASSERT_TRUE(fake);
    ASSERT_TRUE(Configure());
    RecordingSpy spy;
    ASSERT_TRUE(device->AddSpy(&spy));
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    fake->FailCalls("WriteFile", 1);
    ASSERT_TRUE(SendAll(s, "lost"));
    ASSERT_TRUE(fwtest::WaitUntil([&] { return fake->CountCalls("WriteFile") >= 1; }));
    ASSERT_TRUE(SendAll(s, "kept"));
    const std::string out = fwtest::TakeFakeOutput(*fake, 4);
    EXPECT_EQ(out, "kept");
    ASSERT_TRUE(fwtest::WaitUntil([&] { return spy.Sizes() >= 4; }));
    ASSERT_TRUE(device->RemoveSpy(&spy));
    EXPECT_EQ(spy.fromSocket, "kept");
    int ends = 0;
    for (const fwtest::LogLine& line : host.Lines())
        ends += line.text == Prefix() + "Sending from TCP to COM (4 bytes) end" ? 1 : 0;
    EXPECT_EQ(ends, 1);
}
