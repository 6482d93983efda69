#include "platform/sockets/SocketTestSupport.h"
#include "support/Wait.h"
#include "utilities/CSocketManager.h"
#include "utilities/sockets/RecordingManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using LumicUtilities::CSocketManager;
using LumicUtilities::SocketEvent;

// Registered during static initialisation, so that it is in place before the tests run. GoogleTest
// takes ownership of the object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new fwtest::SocketsEnvironment);

using fwtest::ReadFromSocket;
using sockettest::Event;
using sockettest::Pattern;
using sockettest::RecordingManager;

TEST(SocketManager, ListenSocketTakesTheGivenAddressOrEveryAddress) {
    struct Case {
        const char* address;
        const char* bound;
    };
    for (const Case& c : {Case{"", "0.0.0.0"}, Case{nullptr, "0.0.0.0"}, Case{"127.0.0.1", "127.0.0.1"}}) {
        SOCKET s = CSocketManager::CreateListenSocket(0, c.address);
        ASSERT_NE(s, INVALID_SOCKET);
        sockaddr_in name{};
        int length = sizeof(name);
        ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&name), &length), 0);
        EXPECT_STREQ(inet_ntoa(name.sin_addr), c.bound);
        // Connecting proves that the socket is already listening, not merely bound.
        SOCKET client = fwtest::ConnectToLoopback(ntohs(name.sin_port));
        EXPECT_NE(client, INVALID_SOCKET);
        closesocket(client);
        closesocket(s);
    }
    // An address that can't be parsed, here with a part above 255, must fail and not fall back to
    // all addresses.
    EXPECT_EQ(CSocketManager::CreateListenSocket(0, "300.1.2.3"), INVALID_SOCKET);
    u_short port = 0;
    // A port that another socket listens on must be refused as well.
    SOCKET taken = fwtest::ListenOnLoopback(&port);
    EXPECT_EQ(CSocketManager::CreateListenSocket(port, "127.0.0.1"), INVALID_SOCKET);
    closesocket(taken);
}

TEST(SocketManager, RefusedConnectionIsClosedAndNeverAccepted) {
    RecordingManager manager;
    manager.accept_ = false;
    SOCKET client = fwtest::ConnectToLoopback(manager.Start());
    ASSERT_NE(client, INVALID_SOCKET);
    char byte;
    // This recv waits until the manager has closed the connection. The query came before that, so
    // the log can be checked below without polling.
    EXPECT_EQ(recv(client, &byte, 1, 0), 0);
    ASSERT_EQ(manager.Events(SocketEvent::AcceptQuery).size(), 1u);
    EXPECT_EQ(manager.Events(SocketEvent::AcceptQuery)[0].data, "127.0.0.1");
    EXPECT_TRUE(manager.Events(SocketEvent::Accepted).empty());
    EXPECT_EQ(manager.Clients(), 0u);
    closesocket(client);
}

TEST(SocketManager, LargeSendArrivesInOrderInBoundedChunks) {
    RecordingManager manager;
    SOCKET client = fwtest::ConnectToLoopback(manager.Start());
    // The client is listed only after the accept thread has handled it, so the test waits for this
    // before sending.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    const std::string data = Pattern(100000);
    ASSERT_EQ(send(client, data.data(), static_cast<int>(data.size()), 0), static_cast<int>(data.size()));
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Received().size() >= data.size(); }));
    EXPECT_TRUE(manager.Received() == data);
    auto chunks = manager.Events(SocketEvent::DataReceived);
    // One event carries at most 65535 bytes, so 100000 bytes need at least two.
    EXPECT_GE(chunks.size(), 2u);
    for (const Event& e : chunks) {
        EXPECT_LE(e.value, 65535);
        EXPECT_EQ(e.index, 0);
    }
    closesocket(client);
}

TEST(SocketManager, DisconnectedClientLeavesTheListBeforeItsSocketCloses) {
    RecordingManager manager;
    u_short port = manager.Start();
    SOCKET clients[3];
    for (int i = 0; i < 3; ++i) {
        clients[i] = fwtest::ConnectToLoopback(port);
        // Waiting after each connection ties clients[i] to index i, which the checks on indexes
        // rely on.
        ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == static_cast<size_t>(i + 1); }));
    }
    closesocket(clients[0]);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 2; }));
    auto gone = manager.Events(SocketEvent::Disconnected);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].index, 0);
    // During the Disconnected call the index still identified the client, but its entry no longer
    // held the socket, so nothing else could pick up a handle about to be closed.
    EXPECT_FALSE(gone[0].socketListed);
    // The next client moved down to the freed index.
    ASSERT_EQ(send(clients[1], "b", 1, 0), 1);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return !manager.Events(SocketEvent::DataReceived).empty(); }));
    EXPECT_EQ(manager.Events(SocketEvent::DataReceived)[0].index, 0);
    closesocket(clients[1]);
    closesocket(clients[2]);
}

TEST(SocketManager, ClientsBeyondTheFirst64AreRead) {
    RecordingManager manager;
    u_short port = manager.Start();
    std::vector<SOCKET> clients;
    // Windows limits a default fd_set, and also a single wait for events, to 64 sockets. With 70
    // clients the manager has to serve more than one such group.
    for (int i = 0; i < 70; ++i)
        clients.push_back(fwtest::ConnectToLoopback(port));
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 70; }));
    // Only the last client sends: nothing else would wake the receive thread.
    ASSERT_EQ(send(clients.back(), "last", 4, 0), 4);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Received() == "last"; }));
    EXPECT_EQ(manager.Events(SocketEvent::DataReceived)[0].index, 69);
    for (SOCKET s : clients)
        closesocket(s);
}

TEST(SocketManager, ThreadsStartOnceAndAddSocketRefusesDeadSockets) {
    RecordingManager manager;
    EXPECT_TRUE(manager.StartReceive());
    // A second start must be refused while the receive thread is running.
    EXPECT_FALSE(manager.StartReceive());
    EXPECT_EQ(manager.AddSocket(INVALID_SOCKET, 0, nullptr), -1);
    // This handle was real once but is closed by now, so unlike INVALID_SOCKET it can't be
    // recognised by its value.
    SOCKET dead = socket(AF_INET, SOCK_STREAM, 0);
    closesocket(dead);
    EXPECT_EQ(manager.AddSocket(dead, 0, nullptr), -1);
    EXPECT_EQ(manager.Clients(), 0u);
}

TEST(SocketManager, SendToAllDeliversTheWholeBufferToEveryClient) {
    // A few clients are sent to on the calling thread, more by the send thread.
    for (size_t count : {size_t{3}, size_t{6}}) {
        RecordingManager manager;
        u_short port = manager.Start();
        std::vector<SOCKET> clients;
        // A byte lost fails the case instead of leaving its reader waiting.
        const DWORD timeout = 20000;
        for (size_t i = 0; i < count; ++i) {
            clients.push_back(fwtest::ConnectToLoopback(port));
            setsockopt(clients.back(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                       sizeof(timeout));
        }
        ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == count; }));
        const std::string data = Pattern(4 << 20);
        std::vector<std::string> received(count);
        std::vector<std::thread> readers;
        for (size_t i = 0; i < clients.size(); ++i)
            readers.emplace_back([&, i] { received[i] = ReadFromSocket(clients[i], 2 * data.size()); });
        // In two parts, the second while the first may still be going out.
        const int half = static_cast<int>(data.size() / 2);
        manager.SendToAll(data.data(), half);
        manager.SendToAll(data.data() + half, half);
        manager.SendToAll(data.data(), static_cast<int>(data.size()));
        for (auto& reader : readers)
            reader.join();
        for (const std::string& r : received)
            EXPECT_TRUE(r == data + data) << count << " clients: " << r.size();
        for (SOCKET s : clients)
            closesocket(s);
    }
}

TEST(SocketManager, ClientsFarBehindTheFastestAreLetGoWithoutAGapAndTheFastOneGetsEveryByte) {
    RecordingManager manager;
    u_short port = manager.Start();
    SOCKET stalled = fwtest::ConnectToLoopback(port);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    SOCKET slow = fwtest::ConnectToLoopback(port);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 2; }));
    SOCKET fast = fwtest::ConnectToLoopback(port);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 3; }));
    // Far more than the socket buffers hold, in chunks as a port thread sends them.
    const std::string data = Pattern(32 << 20);
    std::string slowGot, fastGot;
    // Reads steadily, far slower than the sender.
    std::thread slowReader(
        [&] { slowGot = sockettest::ReadSlowly(slow, data.size(), 4096, std::chrono::microseconds(200)); });
    std::thread fastReader([&] { fastGot = ReadFromSocket(fast, data.size()); });
    constexpr size_t kChunk = 1 << 20;
    for (size_t at = 0; at < data.size(); at += kChunk)
        manager.SendToAll(data.data() + at, static_cast<int>(kChunk));
    slowReader.join();
    fastReader.join();
    EXPECT_TRUE(fastGot == data) << fastGot.size();
    // The fastest sets the pace: the other two fell behind, were let go, and closed by the receive
    // thread, each with no gap in what it had.
    EXPECT_LT(slowGot.size(), data.size());
    EXPECT_TRUE(data.compare(0, slowGot.size(), slowGot) == 0);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Events(SocketEvent::Disconnected).size() == 2; }));
    EXPECT_EQ(manager.Clients(), 1u);
    const std::string stalledGot = ReadFromSocket(stalled, data.size());
    EXPECT_LT(stalledGot.size(), data.size());
    EXPECT_TRUE(data.compare(0, stalledGot.size(), stalledGot) == 0);
    closesocket(stalled);
    closesocket(slow);
    closesocket(fast);
}

TEST(SocketManager, ClientLeavingDuringASendDoesNotCutTheBufferShortForTheOthers) {
    RecordingManager manager;
    u_short port = manager.Start();
    SOCKET slow = fwtest::ConnectToLoopback(port);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    SOCKET leaving = fwtest::ConnectToLoopback(port);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 2; }));
    // More than the socket buffers hold: the send waits for both clients until one of them leaves.
    const std::string data = Pattern(16 << 20);
    std::thread sender([&] { manager.SendToAll(data.data(), static_cast<int>(data.size())); });
    // Both clients' buffers are full once what the second one holds stops growing.
    u_long before = 0;
    ASSERT_TRUE(fwtest::WaitUntil([&] {
        u_long queued = 0;
        const bool full = ioctlsocket(leaving, FIONREAD, &queued) == 0 && queued > 0 && queued == before;
        before = queued;
        return full;
    }));
    // It stops sending: the manager drops it and closes its socket while the send still waits on it.
    shutdown(leaving, SD_SEND);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return !manager.Events(SocketEvent::Disconnected).empty(); }));
    const std::string received = ReadFromSocket(slow, data.size());
    sender.join();
    manager.CloseAll();
    EXPECT_TRUE(received == data) << received.size();
    closesocket(slow);
    closesocket(leaving);
}

TEST(SocketManager, StopDuringABufferLeavesEveryClientAPrefixOfTheStream) {
    RecordingManager manager;
    const u_short port = manager.Start();
    // A slow client: a 4 KiB receive buffer, read 4 KiB a millisecond.
    SOCKET slow = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const int window = 4096;
    setsockopt(slow, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&window), sizeof(window));
    const sockaddr_in address = fwtest::LoopbackAddress(port);
    ASSERT_EQ(connect(slow, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    std::string got;
    std::atomic<size_t> gotCount{0};
    std::thread reader([&] {
        char buffer[4096];
        int n;
        while ((n = recv(slow, buffer, sizeof(buffer), 0)) > 0) {
            got.append(buffer, static_cast<size_t>(n));
            gotCount = got.size();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Two buffers: the second waits for the first, which the client is still taking when stopping begins.
    const std::string data = Pattern(32 << 20);
    const int half = static_cast<int>(data.size() / 2);
    std::thread sender([&] {
        manager.SendToAll(data.data(), half);
        manager.SendToAll(data.data() + half, half);
    });
    EXPECT_TRUE(fwtest::WaitUntil([&] { return gotCount.load() >= (64u << 10); }));
    manager.m_stopFlag = true;
    sender.join();
    // Should its owner carry on, the client cut short still gets nothing more; a new client does.
    manager.m_stopFlag = false;
    SOCKET fresh = fwtest::ConnectToLoopback(port);
    // Whether the receive thread let the cut-off client go before the flag came down varies.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return manager.registered_.load() == 2; }));
    manager.SendToAll("tail", 4);
    EXPECT_EQ(ReadFromSocket(fresh, 4), "tail");
    manager.CloseAll();
    reader.join();
    EXPECT_LT(got.size(), data.size());
    EXPECT_TRUE(data.compare(0, got.size(), got) == 0) << "a gap after byte " <<
        [&] { return std::mismatch(got.begin(), got.end(), data.begin()).first - got.begin(); }();
    closesocket(slow);
    closesocket(fresh);
}

TEST(SocketManager, CloseAllReportsEveryClientInOrderOnTheCallingThreadAndReleasesTheLock) {
    RecordingManager manager;
    u_short port = manager.Start();
    std::vector<SOCKET> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(fwtest::ConnectToLoopback(port));
        ASSERT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == static_cast<size_t>(i + 1); }));
    }
    manager.CloseAll();
    auto closed = manager.Events(SocketEvent::ClosedByOwner);
    ASSERT_EQ(closed.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(closed[static_cast<size_t>(i)].index, i);
        // CloseAll makes these calls itself, so they carry the test's own thread id, and the log
        // is complete when it returns.
        EXPECT_EQ(closed[static_cast<size_t>(i)].thread, GetCurrentThreadId());
    }
    EXPECT_EQ(manager.Clients(), 0u);
    EXPECT_TRUE(manager.Events(SocketEvent::Disconnected).empty());
    bool free = false;
    std::thread other([&] {
        // A critical section lets its owner enter again, so a try on the test's thread would
        // succeed even if CloseAll had left it locked. Only another thread can tell.
        free = TryEnterCriticalSection(&manager.m_listLock);
        if (free)
            LeaveCriticalSection(&manager.m_listLock);
    });
    other.join();
    EXPECT_TRUE(free);
    for (SOCKET s : clients) {
        char byte;
        // A result of 0 means that the manager really closed its end, not just that it emptied its
        // list.
        EXPECT_EQ(recv(s, &byte, 1, 0), 0);
        closesocket(s);
    }
    // The port no longer accepts, and the manager can serve again once its owner clears the flag.
    manager.m_stopFlag = false;
    u_short again = manager.Start();
    SOCKET client = fwtest::ConnectToLoopback(again);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return manager.Clients() == 1; }));
    closesocket(client);
}

} // namespace
