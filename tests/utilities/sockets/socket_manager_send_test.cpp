// The send side: clients' backlogs, the pace, a stop during a send, and the lines the manager reports.
#include "platform/sockets/SocketTestSupport.h"
#include "support/Wait.h"
#include "utilities/sockets/RecordingManager.h"

#include <atomic>
#include <chrono>
#include <cstring>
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
    std::thread reader([&] { got = sockettest::ReadSlowly(client, data.size(), 16384, 1ms); });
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

// Each 8-byte word holds its own place in the stream, so any run of it tells where it starts.
std::string Stream(uint64_t from, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint64_t word = from + i;
        std::memcpy(&bytes[i], &word, sizeof(word));
    }
    return bytes;
}

TEST(SocketManagerSend, ClientsThatJoinAndLeaveWhileHundredsAreServedEachGetAnUnbrokenRunOfTheStream) {
    for (const bool joinWhileSending : {false, true}) {
        SCOPED_TRACE(joinWhileSending ? "clients join while a buffer goes out"
                                      : "clients join between buffers");
        RecordingManager manager;
        const u_short port = manager.Start();
        // One client joins before each of the first chunks (or while it goes out), so the send threads
        // grow from one to three while the stream goes out; every eighth client leaves part way. The
        // whole stream is less than a backlog, so no reader that keeps reading can be let go.
        constexpr size_t kClients = 260;
        constexpr size_t kChunk = 2048;
        constexpr size_t kChunks = 400;
        constexpr size_t kLeaveAfter = 8192;
        std::vector<SOCKET> clients(kClients, INVALID_SOCKET);
        std::atomic<size_t> joined{0};
        std::atomic<bool> sent{false};
        std::atomic<bool> allTaken{true};
        auto join = [&](size_t i) {
            clients[i] = fwtest::ConnectToLoopback(port);
            if (!fwtest::WaitUntil([&] { return manager.registered_.load() == i + 1; }))
                allTaken = false;
            joined = i + 1;
        };
        std::thread joiner([&] {
            for (size_t i = 0; joinWhileSending && i < kClients; ++i)
                join(i);
        });
        std::thread sender([&] {
            for (size_t k = 0; k < kChunks; ++k) {
                if (!joinWhileSending && k < kClients)
                    join(k);
                // Joining at its own pace, the next client may come at any moment of this send.
                fwtest::WaitUntil([&] { return joined.load() >= std::min(k, kClients); });
                const std::string chunk = Stream(k * kChunk, kChunk);
                if (!manager.SendToAll(chunk.data(), static_cast<int>(chunk.size())))
                    allTaken = false;
            }
            sent = true;
        });
        // One reader for all of them, so the clients read alike.
        std::vector<std::string> got(kClients);
        std::vector<bool> left(kClients, false);
        const uint64_t total = kChunk * kChunks;
        auto complete = [&](size_t i) {
            uint64_t start = 0;
            if (got[i].size() >= 8)
                std::memcpy(&start, got[i].data(), sizeof(start));
            return left[i] || (got[i].size() >= 8 && start + got[i].size() == total);
        };
        const auto deadline = Clock::now() + 120s;
        std::vector<WSAPOLLFD> polled;
        std::vector<size_t> which;
        char buffer[65536];
        for (;;) {
            const size_t count = joined.load();
            bool done = sent.load() && count == kClients;
            for (size_t i = 0; done && i < count; ++i)
                done = complete(i);
            if (done || Clock::now() > deadline)
                break;
            polled.clear();
            which.clear();
            for (size_t i = 0; i < count; ++i)
                if (!left[i]) {
                    polled.push_back(WSAPOLLFD{clients[i], POLLRDNORM, 0});
                    which.push_back(i);
                }
            if (WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), 10) <= 0)
                continue;
            for (size_t p = 0; p < polled.size(); ++p) {
                if (polled[p].revents == 0)
                    continue;
                const size_t i = which[p];
                const int n = recv(clients[i], buffer, sizeof(buffer), 0);
                ASSERT_GT(n, 0) << "client " << i << " was cut off after " << got[i].size() << " bytes";
                got[i].append(buffer, static_cast<size_t>(n));
                if (i % 8 == 7 && got[i].size() >= kLeaveAfter) {
                    closesocket(clients[i]);
                    left[i] = true;
                }
            }
        }
        sender.join();
        joiner.join();
        EXPECT_TRUE(allTaken.load());
        for (size_t i = 0; i < kClients; ++i) {
            SCOPED_TRACE("client " + std::to_string(i));
            ASSERT_GE(got[i].size(), 8u);
            uint64_t start = 0;
            std::memcpy(&start, got[i].data(), sizeof(start));
            // It starts with a whole chunk, the one sent after it joined, and has no gap from there on.
            EXPECT_EQ(start % kChunk, 0u);
            if (!joinWhileSending) {
                EXPECT_EQ(start, i * kChunk);
            }
            EXPECT_TRUE(got[i] == Stream(start, got[i].size()));
            if (!left[i]) {
                EXPECT_EQ(start + got[i].size(), total);
            }
        }
        EXPECT_TRUE(manager.Notices().empty());
        for (size_t i = 0; i < kClients; ++i)
            if (!left[i])
                closesocket(clients[i]);
    }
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
