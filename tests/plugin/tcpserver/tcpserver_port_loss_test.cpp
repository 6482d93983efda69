// A pseudo-terminal behind a fixed path whose far end goes away while clients are connected, and a
// new one that appears at the same path.
#include "plugin/bridge/StreamTestPeer.h"
#include "plugin/tcpserver/TcpServerFixture.h"
#include "support/FakePortOutput.h"

#include <fw/ports.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace tcpservertest;
using namespace std::chrono_literals;

class TcpServerPortLoss : public TcpServerTest {
protected:
    int CountLines(int level, const std::string& text) {
        int count = 0;
        for (const fwtest::LogLine& line : host.Lines())
            count += line.level == level && line.text == text ? 1 : 0;
        return count;
    }
    // Trace lines of client data written to the port, after the first line that is `from`.
    int WritesTracedAfter(const std::string& from) {
        int count = 0;
        bool after = false;
        for (const fwtest::LogLine& line : host.Lines()) {
            after = after || line.text == from;
            count += after && line.text.find("Sending from TCP to COM") != std::string::npos ? 1 : 0;
        }
        return count;
    }
    std::string LostLine() {
        return "[" + std::string(device->GetDisplayName()) + "] COM port " + comName +
               " lost (the device is not connected), reopening it every second";
    }
    std::string BackLine() {
        return "[" + std::string(device->GetDisplayName()) + "] COM port " + comName + " reopened";
    }
    // Waits until the port was logged lost and reopened `times` times each.
    bool LoggedLostAndBack(int times) {
        return fwtest::WaitUntil([&] {
            return CountLines(LOG_ERROR, LostLine()) == times && CountLines(LOG_SUCCESS, BackLine()) == times;
        });
    }
    // Bytes of client data traced as written to the port.
    int BytesTracedAsWritten() {
        int bytes = 0;
        const std::string end = " bytes) end";
        for (const fwtest::LogLine& line : host.Lines()) {
            const size_t at = line.text.find("Sending from TCP to COM (");
            if (at != std::string::npos && line.text.size() > end.size() &&
                line.text.compare(line.text.size() - end.size(), end.size(), end) == 0)
                bytes += std::stoi(line.text.substr(at + 25));
        }
        return bytes;
    }
    std::vector<uint64_t> ReceivedCounters() {
        std::vector<uint64_t> counters;
        CTcpServer::ListLock lock(Server());
        for (const LumicUtilities::SocketEntry& entry : Server().m_clients)
            counters.push_back(entry.userData ? static_cast<tClientInfo*>(entry.userData)->received.load()
                                              : 0);
        return counters;
    }
};

TEST_F(TcpServerPortLoss, ANewTerminalAtTheSamePathCarriesDataBothWaysWithinThreeSeconds) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(
        pty.MapThroughLink(::testing::TempDir() + "ferrowind-" + std::to_string(getpid()) + "-" + comName));
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(StartListening());
    constexpr int kClients = 5;
    std::vector<SOCKET> data;
    for (int i = 0; i < kClients; ++i)
        data.push_back(ConnectData());
    const std::string chunk = Pattern(100, 3);
    ASSERT_TRUE(pty.Write("before"));
    for (SOCKET s : data)
        EXPECT_EQ(ReadFromSocket(s, 6), "before");
    for (SOCKET s : data)
        ASSERT_EQ(send(s, chunk.data(), 100, 0), 100);
    EXPECT_EQ(pty.Read(100 * kClients, 10s).size(), 100u * kClients);

    const std::string lost = LostLine(), back = BackLine();
    pty.CloseFarEnd();
    ASSERT_TRUE(fwtest::WaitUntil([&] { return CountLines(LOG_ERROR, lost) == 1; }));
    // Sent while the port is away: dropped, and neither traced nor counted. The last client's
    // leaving comes after its bytes, and after those of the clients before it.
    for (SOCKET s : data)
        ASSERT_EQ(send(s, chunk.data(), 100, 0), 100);
    Disconnect(data.back());
    data.pop_back();
    ASSERT_TRUE(fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == kClients - 1; }));
    EXPECT_EQ(WritesTracedAfter(lost), 0);
    EXPECT_EQ(ReceivedCounters(), std::vector<uint64_t>(kClients - 1, 100));

    const auto renewed = std::chrono::steady_clock::now();
    ASSERT_TRUE(pty.Renew());
    ASSERT_TRUE(fwtest::WaitUntil([&] { return CountLines(LOG_SUCCESS, back) == 1; }, 3s));
    ASSERT_TRUE(pty.Write("after"));
    for (SOCKET s : data)
        EXPECT_EQ(ReadFromSocket(s, 5), "after");
    ASSERT_EQ(send(data[0], "again", 5, 0), 5);
    EXPECT_EQ(pty.Read(5, 3s), "again");
    EXPECT_LT(std::chrono::steady_clock::now() - renewed, 3s);
    EXPECT_EQ(CountLines(LOG_ERROR, lost), 1);
    EXPECT_EQ(CountLines(LOG_SUCCESS, back), 1);
    // Counted once the write to the port is done, which may be after the peer has read the bytes.
    const std::vector<uint64_t> counted{105, 100, 100, 100};
    EXPECT_TRUE(fwtest::WaitUntil([&] { return ReceivedCounters() == counted; }));
    EXPECT_EQ(ReceivedCounters(), counted);
}

TEST_F(TcpServerPortLoss, AReplugThatTheFirstReopenMendsIsLoggedAsLostAndReopened) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET client = ConnectData();
    // The terminal is back before the reader's first reopen: each replug is still a loss and a return.
    for (int replug = 1; replug <= 2; ++replug) {
        pty.CloseFarEnd();
        ASSERT_TRUE(pty.Renew());
        ASSERT_TRUE(LoggedLostAndBack(replug));
    }
    ASSERT_TRUE(pty.Write("after"));
    EXPECT_EQ(ReadFromSocket(client, 5), "after");
}

// Quick replugs, the terminal away for 0 to 0.9 s while a client sends: each is one loss and one
// return, and only bytes that reached a terminal are traced as written.
TEST_F(TcpServerPortLoss, EveryQuickReplugIsLoggedOnceAndWhatItDroppedIsNotTracedAsWritten) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET client = ConnectData();
    const std::string lost = LostLine(), back = BackLine();
    std::string arrived;
    const std::chrono::milliseconds gaps[] = {0ms,   100ms, 200ms, 300ms, 400ms,
                                              500ms, 600ms, 700ms, 800ms, 900ms};
    int replug = 0;
    for (std::chrono::milliseconds gap : gaps) {
        ++replug;
        SCOPED_TRACE("away for " + std::to_string(gap.count()) + " ms");
        pty.CloseFarEnd();
        ASSERT_EQ(send(client, "sixsix", 6, 0), 6);
        // The time the terminal is away is the case under test, not a wait for something.
        std::this_thread::sleep_for(gap);
        ASSERT_TRUE(pty.Renew());
        ASSERT_TRUE(LoggedLostAndBack(replug));
        const std::string marker = "<" + std::to_string(replug) + ">";
        ASSERT_EQ(send(client, marker.data(), static_cast<int>(marker.size()), 0),
                  static_cast<int>(marker.size()));
        std::string got;
        ASSERT_TRUE(fwtest::WaitUntil([&] {
            got += pty.ReadAvailable(1ms);
            return got.find(marker) != std::string::npos;
        }));
        arrived += got;
    }
    EXPECT_EQ(CountLines(LOG_ERROR, lost), replug);
    EXPECT_EQ(CountLines(LOG_SUCCESS, back), replug);
    // Each write is traced once it is done, which may be after the terminal has read its bytes.
    EXPECT_TRUE(
        fwtest::WaitUntil([&] { return BytesTracedAsWritten() == static_cast<int>(arrived.size()); }));
    EXPECT_EQ(BytesTracedAsWritten(), static_cast<int>(arrived.size())) << arrived;
}

TEST_F(TcpServerPortLoss, AWriteThatDidNotReachThePortIsNeitherTracedNorCountedNorReported) {
    std::shared_ptr<fw::FakePort> fake = fw_CreateFakePort(comName.c_str());
    ASSERT_TRUE(fake);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    fwtest::RecordingSpy spy;
    device->AddSpy(&spy);
    SOCKET client = ConnectData();
    const std::string name = "[" + std::string(device->GetDisplayName()) + "] ";
    fake->FailCalls("WriteFile", 1);
    ASSERT_EQ(send(client, "sixsix", 6, 0), 6);
    ASSERT_TRUE(fwtest::WaitUntil(
        [&] { return CountLines(LOG_TRACE, name + "Sending from TCP to COM (6 bytes) start") == 1; }));
    ASSERT_EQ(send(client, "after", 5, 0), 5);
    const std::string written = fwtest::TakeFakeOutput(*fake, 5);
    EXPECT_EQ(written, "after");
    ASSERT_TRUE(fwtest::WaitUntil(
        [&] { return CountLines(LOG_TRACE, name + "Sending from TCP to COM (5 bytes) end") == 1; }));
    device->RemoveSpy(&spy);
    EXPECT_EQ(CountLines(LOG_TRACE, name + "Sending from TCP to COM (6 bytes) end"), 0);
    EXPECT_EQ(ReceivedCounters(), std::vector<uint64_t>{5});
    std::vector<std::string> reported;
    for (const fwtest::SpyCall& call : spy.Calls())
        reported.push_back(call.data);
    EXPECT_EQ(reported, std::vector<std::string>{"after"});
    device->Stop();
    fw_RemovePort(comName.c_str());
}

} // namespace
