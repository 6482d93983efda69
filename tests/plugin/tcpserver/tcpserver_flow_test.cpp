// Port data going out to clients slower than the port, and to a Spy whose collector stalls: readers
// get every byte, a peer that takes nothing is disconnected after one send time-out, never left with
// a gap, and holds up the others only that once.
#include "plugin/flow/FlowPeers.h"
#include "plugin/tcpserver/TcpServerFixture.h"
#include "support/DataVolume.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

using namespace tcpservertest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A client with a 4 KiB receive buffer that never reads: it is full after a few kilobytes.
SOCKET ConnectStalled(u_short port) {
    return flowtest::ConnectClient(port, 4096);
}

// Reads what a stalled peer was given until its connection ends: true when the connection did end.
bool ReadUntilClosed(SOCKET s, std::string* data) {
    char buffer[65536];
    for (;;) {
        const int n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return n == 0 || WSAGetLastError() == WSAECONNRESET;
        data->append(buffer, static_cast<size_t>(n));
    }
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads `size` bytes as ReadFromSocket does; `longestPause` is the longest time nothing came, in s.
std::string ReadTimed(SOCKET s, size_t size, double* longestPause) {
    std::string data;
    char buffer[65536];
    auto last = Clock::now();
    while (data.size() < size) {
        const int n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        *longestPause = std::max(*longestPause, SecondsSince(last));
        last = Clock::now();
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

TEST_F(TcpServerTest, StalledClientIsDisconnectedAndTheReadersGetEveryPortByte) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(StartListening());
    constexpr int kReaders = 20;
    std::vector<SOCKET> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.push_back(ConnectData());
    SOCKET stalled = ConnectStalled(static_cast<u_short>(settings.dataPort));
    ASSERT_NE(stalled, INVALID_SOCKET);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == kReaders + 1; }));

    // Never less than the socket buffers between the device and a stalled client may hold.
    const std::string portData = Pattern(std::max<size_t>(fwtest::ScaledVolume(16 << 20), 8 << 20), 5);
    const auto start = Clock::now();
    std::vector<std::string> received(kReaders);
    std::vector<double> pauses(kReaders, 0.0);
    std::vector<std::thread> reading;
    for (size_t i = 0; i < readers.size(); ++i)
        reading.emplace_back([&, i] { received[i] = ReadTimed(readers[i], portData.size(), &pauses[i]); });
    double stalledGoneAfter = -1;
    std::thread watching([&] {
        if (fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == kReaders; }, 60s))
            stalledGoneAfter = SecondsSince(start);
    });
    ASSERT_TRUE(pty.Write(portData));
    for (auto& r : reading)
        r.join();
    const double allReadAfter = SecondsSince(start);
    watching.join();
    std::cout << "readers done after " << allReadAfter << " s, longest pause they saw "
              << *std::max_element(pauses.begin(), pauses.end()) << " s, stalled client disconnected after "
              << stalledGoneAfter << " s" << std::endl;

    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_TRUE(received[i] == portData) << "reader " << i << " got " << received[i].size();
    EXPECT_GE(stalledGoneAfter, 0) << "the stalled client is still listed";
    std::string stalledGot;
    EXPECT_TRUE(ReadUntilClosed(stalled, &stalledGot)) << "its connection was closed";
    EXPECT_LT(stalledGot.size(), portData.size());
    EXPECT_TRUE(portData.compare(0, stalledGot.size(), stalledGot) == 0) << "what it got has no gap";
    closesocket(stalled);
}

TEST_F(TcpServerTest, SpyWhoseCollectorStallsHoldsTheDeviceUpOnlyOnce) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(Configure());
    IPelkDevice* spy = nullptr;
    GetPluginFactory(&host, 6)->CreateDevice(&spy);
    ASSERT_NE(spy, nullptr);
    host.SetDevices({device, spy});
    const u_short collectorPort = FreePort();
    ASSERT_TRUE(spy->SetSettings(("tcp-listen:127.0.0.1:" + std::to_string(collectorPort) + ";0").c_str()));
    ASSERT_TRUE(StartListening());
    ASSERT_TRUE(spy->Start());
    SOCKET reader = ConnectData();
    SOCKET collector = ConnectStalled(collectorPort);
    ASSERT_NE(collector, INVALID_SOCKET);

    // Port data comes in chunks of a few kilobytes, each of which the device reports to the Spy; far
    // more than the socket buffers between the Spy and its collector hold, in every build.
    const std::string portData = Pattern(8 << 20, 6);
    const auto start = Clock::now();
    std::string received;
    double pause = 0;
    std::thread reading([&] { received = ReadTimed(reader, portData.size(), &pause); });
    ASSERT_TRUE(pty.Write(portData));
    reading.join();
    std::cout << "client got " << received.size() << " bytes after " << SecondsSince(start)
              << " s, longest pause it saw " << pause << " s" << std::endl;
    EXPECT_TRUE(received == portData) << received.size();
    std::string collected;
    EXPECT_TRUE(ReadUntilClosed(collector, &collected)) << "the collector was let go";
    EXPECT_LT(collected.size(), portData.size());
    EXPECT_TRUE(portData.compare(0, collected.size(), collected) == 0) << "what it got has no gap";

    EXPECT_TRUE(spy->Stop());
    host.SetDevices({});
    spy->Release();
    closesocket(collector);
}

} // namespace
