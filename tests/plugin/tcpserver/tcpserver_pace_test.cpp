// Port data fed at a real port's pace to clients of different speeds: the ones that keep up keep the
// port's rate, and a client that falls too far behind is dropped with a line that names it.
#include "plugin/flow/FlowPeers.h"
#include "plugin/tcpserver/TcpServerFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

using namespace tcpservertest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kFeedRate = 1e6; // bytes per second

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes `data` to the terminal at `rate` bytes a second, from `start` on.
void Feed(PtyPeer& pty, const std::string& data, double rate, Clock::time_point start) {
    size_t fed = 0;
    while (fed < data.size()) {
        const size_t due = std::min(data.size(), static_cast<size_t>(SecondsSince(start) * rate));
        if (due > fed) {
            if (!pty.Write(data.substr(fed, due - fed)))
                return;
            fed = due;
        }
        std::this_thread::sleep_for(2ms);
    }
}

// A client reading at most `rate` bytes a second (0: as fast as it can) until its connection ends or
// `stop` is set; `got` grows as it reads.
struct PacedReader {
    SOCKET socket;
    std::atomic<double> rate;
    std::atomic<size_t> count{0};
    std::atomic<bool> ended{false};
    std::string got{};

    void Run(const std::atomic<bool>& stop) {
        const auto start = Clock::now();
        char buffer[65536];
        while (!stop.load()) {
            size_t room = sizeof(buffer);
            if (rate.load() > 0) {
                const double due = SecondsSince(start) * rate.load() - static_cast<double>(got.size());
                if (due < 1) {
                    std::this_thread::sleep_for(5ms);
                    continue;
                }
                room = std::min(room, static_cast<size_t>(due));
            }
            const int n = recv(socket, buffer, static_cast<int>(room), 0);
            if (n <= 0) {
                // A time-out while data is still due is not an end.
                if (n < 0 && WSAGetLastError() == WSAETIMEDOUT)
                    continue;
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
            count = got.size();
        }
        ended = true;
    }
};

u_short LocalPortOf(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

class TcpServerPaceTest : public TcpServerTest {
protected:
    SOCKET ConnectReader() {
        SOCKET s = flowtest::ConnectClient(static_cast<u_short>(settings.dataPort));
        EXPECT_NE(s, INVALID_SOCKET);
        clients.push_back(s);
        // Short reads, so a reader sees its stop flag soon.
        DWORD timeout = 200;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        return s;
    }
    std::string DropLine(SOCKET client) {
        return "127.0.0.1:" + std::to_string(LocalPortOf(client)) + " fell too far behind";
    }
    int DropLines() {
        int count = 0;
        for (const fwtest::LogLine& line : host.Lines())
            if (line.level == 1 && line.text.find("fell too far behind") != std::string::npos)
                ++count;
        return count;
    }
};

TEST_F(TcpServerPaceTest, SlowClientIsDroppedAndTheFastOneKeepsThePortsRate) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    PacedReader fast{ConnectReader(), 0};
    PacedReader slow{ConnectReader(), 32e3};
    ASSERT_TRUE(fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == 2; }));

    // Long enough for the slow client to fill what its socket holds and then its backlog.
    const std::string portData = Pattern(10'000'000, 7);
    std::atomic<bool> stop{false};
    std::thread fastThread([&] { fast.Run(stop); });
    std::thread slowThread([&] { slow.Run(stop); });
    const auto start = Clock::now();
    double droppedAfter = -1;
    std::thread watching([&] {
        if (fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == 1; }, 30s))
            droppedAfter = SecondsSince(start);
    });
    Feed(pty, portData, kFeedRate, start);
    const double fedFor = SecondsSince(start);
    const size_t fastAtEnd = fast.count.load();
    // Dropped: the device let it go. What its socket still holds it then reads at full speed, up to
    // the end of its stream.
    watching.join();
    const bool slowDropped = droppedAfter >= 0;
    slow.rate = 0;
    const bool slowEnded = fwtest::WaitUntil([&] { return slow.ended.load(); }, 20s);
    // The fast client then gets the rest that was still on its way.
    fwtest::WaitUntil([&] { return fast.count.load() >= portData.size(); }, 20s);
    stop = true;
    fastThread.join();
    slowThread.join();

    const double scheduled = std::min<double>(portData.size(), fedFor * kFeedRate);
    std::cout << "fed " << portData.size() << " bytes in " << fedFor << " s; fast client had "
              << fastAtEnd / scheduled << " of it when the feed ended; the slow one was dropped after "
              << droppedAfter << " s and got " << slow.got.size() << " bytes" << std::endl;
    EXPECT_GE(static_cast<double>(fastAtEnd), 0.8 * static_cast<double>(portData.size()));
    EXPECT_LT(fedFor, portData.size() / kFeedRate / 0.8) << "the port was not read at its pace";
    EXPECT_TRUE(fast.got == portData) << fast.got.size();
    ASSERT_TRUE(slowDropped) << "the slow client was not dropped";
    EXPECT_TRUE(slowEnded) << "its connection was not closed";
    EXPECT_LT(slow.got.size(), portData.size());
    EXPECT_TRUE(portData.compare(0, slow.got.size(), slow.got) == 0) << "what the slow one got has no gap";
    EXPECT_TRUE(host.HasLineContaining(DropLine(slow.socket)));
    EXPECT_EQ(DropLines(), 1);
}

TEST_F(TcpServerPaceTest, ClientsThatNeverReadAreAllDroppedWhileTheReadersKeepThePortsRate) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    constexpr int kReaders = 5;
    constexpr int kStuck = 50;
    std::vector<std::unique_ptr<PacedReader>> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.push_back(std::make_unique<PacedReader>(ConnectReader(), 0));
    std::vector<SOCKET> stuck;
    for (int i = 0; i < kStuck; ++i)
        stuck.push_back(ConnectReader());
    ASSERT_TRUE(fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == kReaders + kStuck; }));

    const std::string portData = Pattern(8'000'000, 8);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& reader : readers)
        threads.emplace_back([&, r = reader.get()] { r->Run(stop); });
    const auto start = Clock::now();
    double allDroppedAfter = -1;
    std::thread watching([&] {
        if (fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == kReaders; }, 60s))
            allDroppedAfter = SecondsSince(start);
    });
    Feed(pty, portData, kFeedRate, start);
    const double fedFor = SecondsSince(start);
    size_t slowest = portData.size();
    for (auto& reader : readers)
        slowest = std::min(slowest, reader->count.load());
    watching.join();
    for (auto& reader : readers)
        fwtest::WaitUntil([&] { return reader->count.load() >= portData.size(); }, 20s);
    stop = true;
    for (auto& t : threads)
        t.join();

    std::cout << "fed " << portData.size() << " bytes in " << fedFor << " s; the slowest reader had "
              << static_cast<double>(slowest) / portData.size() << " of it when the feed ended; the "
              << kStuck << " stuck clients were all gone after " << allDroppedAfter << " s" << std::endl;
    EXPECT_LT(fedFor, portData.size() / kFeedRate / 0.8) << "the port was not read at its pace";
    EXPECT_GE(static_cast<double>(slowest), 0.8 * static_cast<double>(portData.size()));
    for (auto& reader : readers)
        EXPECT_TRUE(reader->got == portData) << reader->got.size();
    EXPECT_GE(allDroppedAfter, 0) << "not every stuck client was dropped";
    EXPECT_LE(allDroppedAfter, 6.0);
    for (SOCKET s : stuck)
        EXPECT_TRUE(host.HasLineContaining(DropLine(s))) << LocalPortOf(s);
}

} // namespace
