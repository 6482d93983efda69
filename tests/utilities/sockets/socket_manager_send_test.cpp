// The send side: clients' backlogs, the pace, a stop during a send, and the lines the manager reports.
#include "platform/sockets/SocketTestSupport.h"
#include "support/Wait.h"
#include "utilities/sockets/RecordingManager.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using fwtest::ReadFromSocket;
using LumicUtilities::SocketEvent;
using sockettest::Pattern;
using sockettest::RecordingManager;

// A client that never reads: a small receive buffer fills after a few kilobytes.
SOCKET ConnectStalled(u_short port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const int window = 4096;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&window), sizeof(window));
    const sockaddr_in address = fwtest::LoopbackAddress(port);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

u_short LocalPortOf(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void SetReadTimeout(SOCKET s, DWORD ms) {
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms));
}

TEST(SocketManagerSend, LoneClientThatReadsSlowlySetsThePaceAndGetsEveryByte) {
    RecordingManager manager;
    const u_short port = manager.Start();
    SOCKET client = fwtest::ConnectToLoopback(port);
    SetReadTimeout(client, 20000);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    // Several backlogs' worth, read far slower than it is sent.
    const std::string data = Pattern(8 << 20);
    std::string got;
    std::thread reader([&] {
        char buffer[16384];
        while (got.size() < data.size()) {
            const int n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
            std::this_thread::sleep_for(1ms);
        }
    });
    constexpr int kChunk = 64 << 10;
    bool allTaken = true;
    for (size_t at = 0; at < data.size(); at += kChunk)
        allTaken = manager.SendToAll(data.data() + at, kChunk) && allTaken;
    reader.join();
    EXPECT_TRUE(allTaken);
    EXPECT_TRUE(got == data) << got.size();
    EXPECT_TRUE(manager.Events(SocketEvent::Disconnected).empty());
    EXPECT_TRUE(manager.Notices().empty());
    closesocket(client);
}

TEST(SocketManagerSend, ClientFallingABacklogBehindIsDroppedWithOneLineThatNamesIt) {
    RecordingManager manager;
    const u_short port = manager.Start();
    SOCKET stalled = ConnectStalled(port);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    SOCKET reader = fwtest::ConnectToLoopback(port);
    SetReadTimeout(reader, 20000);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 2; }));
    // Far more than a backlog and the socket buffers hold.
    const std::string data = Pattern(32 << 20);
    std::string got;
    std::thread reading([&] { got = ReadFromSocket(reader, data.size()); });
    constexpr int kChunk = 64 << 10;
    for (size_t at = 0; at < data.size(); at += kChunk)
        manager.SendToAll(data.data() + at, kChunk);
    reading.join();
    EXPECT_TRUE(got == data) << got.size();
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    const auto notices = manager.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, 1);
    EXPECT_EQ(notices[0].second, "client 127.0.0.1:" + std::to_string(LocalPortOf(stalled)) +
                                     " fell too far behind and was dropped");
    // Its stream ends without a gap.
    const std::string stalledGot = ReadFromSocket(stalled, data.size());
    EXPECT_LT(stalledGot.size(), data.size());
    EXPECT_TRUE(data.compare(0, stalledGot.size(), stalledGot) == 0);
    closesocket(stalled);
    closesocket(reader);
}

TEST(SocketManagerSend, CloseAllDuringAStalledSendReturnsAtOnceAndTheBufferIsReportedCutOff) {
    for (const bool toListed : {false, true}) {
        SCOPED_TRACE(toListed ? "SendTo" : "SendToAll");
        RecordingManager manager;
        const u_short port = manager.Start();
        SOCKET stalled = ConnectStalled(port);
        ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
        const std::vector<SOCKET> targets = manager.ClientSockets();
        const std::string chunk = Pattern(64 << 10);
        std::atomic<int64_t> callStarted{0};
        std::atomic<bool> lastTaken{true};
        std::thread sender([&] {
            for (;;) {
                callStarted = Clock::now().time_since_epoch().count();
                const int length = static_cast<int>(chunk.size());
                const bool taken = toListed ? manager.SendTo(targets, chunk.data(), length)
                                            : manager.SendToAll(chunk.data(), length);
                if (!taken) {
                    lastTaken = false;
                    return;
                }
            }
        });
        // The lone client has a full backlog: the call waits for it.
        ASSERT_TRUE(fwtest::WaitUntil([&] {
            const int64_t started = callStarted.load();
            return started != 0 && Clock::now() - Clock::time_point(Clock::duration(started)) > 300ms;
        }));
        const auto start = Clock::now();
        manager.CloseAll();
        const auto took = Clock::now() - start;
        sender.join();
        std::cout << "CloseAll took " << std::chrono::duration<double, std::milli>(took).count() << " ms"
                  << std::endl;
        EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_FALSE(lastTaken.load());
        // Closed, so it sees the end of its stream.
        const std::string got = ReadFromSocket(stalled, 64 << 20);
        EXPECT_GT(got.size(), 0u);
        closesocket(stalled);
    }
}

TEST(SocketManagerSend, BufferCutOffByTheStopFlagReachesNoClientAndTheirStreamsEnd) {
    RecordingManager manager;
    const u_short port = manager.Start();
    // With no client nothing is cut off.
    EXPECT_TRUE(manager.SendToAll("a", 1));
    SOCKET client = fwtest::ConnectToLoopback(port);
    SetReadTimeout(client, 20000);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    EXPECT_TRUE(manager.SendToAll("bc", 2));
    manager.m_stopFlag = true;
    EXPECT_FALSE(manager.SendToAll("de", 2));
    // Should the owner carry on, the client would have a gap: its connection ends after what it had.
    // (The receive thread may have ended while the flag was up, so the end is read at the client.)
    manager.m_stopFlag = false;
    EXPECT_EQ(ReadFromSocket(client, 16), "bc");
    char more = 0;
    EXPECT_EQ(recv(client, &more, 1, 0), 0) << "the connection ends after what the client had";
    closesocket(client);
}

// Lowers the descriptor limit to what is open now plus `spare`, and fills all but the spare ones.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (int fd = 0; fd < 4096; ++fd)
            if (fcntl(fd, F_GETFD) != -1)
                highest = fd;
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(highest + 1);
        setrlimit(RLIMIT_NOFILE, &lowered);
        // Whatever is still free below the limit is taken.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            m_taken.push_back(fd);
    }
    ~DescriptorsUsedUp() { Release(); }
    void Release() {
        for (int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

TEST(SocketManagerSend, AcceptThatFailsAndWorksAgainIsReportedOnceEach) {
    RecordingManager manager;
    const u_short port = manager.Start();
    // Made before the descriptors run out; connecting needs none.
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(client, INVALID_SOCKET);
    DescriptorsUsedUp full;
    const sockaddr_in address = fwtest::LoopbackAddress(port);
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return !manager.Notices().empty(); }));
    // The manager goes on trying: a few more attempts fail and add no line.
    const auto failing = Clock::now();
    fwtest::WaitUntil([&] { return Clock::now() - failing > 400ms; });
    EXPECT_EQ(manager.Clients(), 0u);
    full.Release();
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Notices().size() == 2; }));
    const auto notices = manager.Notices();
    EXPECT_EQ(notices[0], std::make_pair(1, std::string("cannot accept: too many open files")));
    EXPECT_EQ(notices[1], std::make_pair(2, std::string("accepting connections again")));
    closesocket(client);
}

} // namespace
