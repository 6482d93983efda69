// Message 3 comes from the stream library's own event thread as bytes arrive, with nobody polling.
#include "common/IDataStream.h"
#include "streams/LoopbackListener.h"
#include "support/PosixPorts.h"
#include "support/Wait.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using fwtest::WaitUntil;

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 13 + i / 4093) & 0xff);
    return data;
}

// Reads what it is told of into `got`, the way the Bridge does: all that is available, at once.
struct CollectingCatcher : LumicUtilities::IDataStreamMessageCatcher {
    void OnMessage(int message, IDataStream* source, int, int) override {
        if (message != STREAM_MESSAGE_DATA_AVAILABLE)
            return;
        const int available = source->GetAvailable();
        if (available <= 0)
            return;
        std::string chunk(static_cast<size_t>(available), '\0');
        const int n = source->Read(chunk.data(), available);
        std::lock_guard<std::mutex> guard(mutex);
        got.append(chunk, 0, static_cast<size_t>(std::max(n, 0)));
    }
    std::string Got() {
        std::lock_guard<std::mutex> guard(mutex);
        return got;
    }
    std::mutex mutex;
    std::string got;
};

// The stream under test and the test's own far end of it.
struct Connection {
    CRefPtr<IDataStream> stream;
    std::function<void(const std::string&)> send; // blocks until the far end took every byte
    std::function<void()> hangUp;
    bool endsWithItsPeer = false; // a stream that is closed once its peer has gone and was read
};

struct Kind {
    const char* name;
    // Sets the catcher, opens the stream and connects the far end.
    std::function<std::shared_ptr<Connection>(LumicUtilities::IDataStreamMessageCatcher*)> connect;
};

void SendAll(int fd, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::shared_ptr<Connection> OverTcp(CRefPtr<IDataStream> stream, int fd, bool endsWithItsPeer) {
    auto connection = std::make_shared<Connection>();
    connection->stream = stream;
    auto peer = std::make_shared<int>(fd);
    connection->send = [peer](const std::string& data) { SendAll(*peer, data); };
    connection->hangUp = [peer] {
        ::close(*peer);
        *peer = -1;
    };
    connection->endsWithItsPeer = endsWithItsPeer;
    return connection;
}

const Kind kKinds[] = {
    {"TcpClient",
     [](LumicUtilities::IDataStreamMessageCatcher* catcher) -> std::shared_ptr<Connection> {
         fwtest::LoopbackListener listener;
         CRefPtr<IDataStream> stream =
             GetDataStreamFactory()->CreateStream(("tcp:127.0.0.1:" + std::to_string(listener.port)).c_str());
         stream->SetMessageCatcher(catcher);
         const bool opened = stream->Open();
         const int peer = opened ? ::accept(listener.fd, nullptr, nullptr) : -1;
         return peer < 0 ? nullptr : OverTcp(stream, peer, true);
     }},
    {"TcpListen",
     [](LumicUtilities::IDataStreamMessageCatcher* catcher) -> std::shared_ptr<Connection> {
         int port = 0;
         CRefPtr<IDataStream> stream = fwtest::OpenListeningStream(&port, catcher);
         if (!stream)
             return nullptr;
         const int peer = fwtest::ConnectLoopback(port);
         return peer < 0 ? nullptr : OverTcp(stream, peer, false);
     }},
    {"Memory",
     [](LumicUtilities::IDataStreamMessageCatcher* catcher) -> std::shared_ptr<Connection> {
         static std::atomic<int> counter{0};
         const std::string name = "memory:arrival-" + std::to_string(++counter);
         auto connection = std::make_shared<Connection>();
         connection->stream = GetDataStreamFactory()->CreateStream(name.c_str());
         CRefPtr<IDataStream> peer = GetDataStreamFactory()->CreateStream(name.c_str());
         connection->stream->SetMessageCatcher(catcher);
         if (!connection->stream->Open() || !peer->Open())
             return nullptr;
         connection->send = [peer](const std::string& data) {
             peer->Write(data.data(), static_cast<int>(data.size()));
         };
         connection->hangUp = [peer] { peer->Close(); };
         return connection;
     }},
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

class Arrival : public ::testing::TestWithParam<Kind> {};

TEST_P(Arrival, DeliversWhatArrivesInOrderWithNobodyPolling) {
    CollectingCatcher catcher;
    std::shared_ptr<Connection> connection = GetParam().connect(&catcher);
    ASSERT_TRUE(connection);
    connection->send("hello");
    EXPECT_TRUE(WaitUntil([&] { return catcher.Got() == "hello"; })) << catcher.Got().size();

    // Far more than the stream keeps or the socket buffers hold: it flows only while the catcher reads.
    const std::string data = Pattern(6 << 20);
    std::thread sending([&] { connection->send(data); });
    EXPECT_TRUE(WaitUntil([&] { return catcher.Got().size() >= 5 + data.size(); }, std::chrono::seconds(30)));
    if (catcher.Got().size() < 5 + data.size())
        connection->stream->Close(); // lets a sender that nobody reads go
    sending.join();
    EXPECT_TRUE(catcher.Got() == "hello" + data) << catcher.Got().size();
    EXPECT_EQ(connection->stream->GetBytesReceived(), 5 + data.size());

    connection->hangUp();
    if (connection->endsWithItsPeer) {
        EXPECT_TRUE(WaitUntil([&] { return !connection->stream->IsOpen(); }));
    }
    connection->stream->SetMessageCatcher(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Arrival, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads what waits, holds its first message until released, and counts messages running at once.
struct HoldingCatcher : LumicUtilities::IDataStreamMessageCatcher {
    void OnMessage(int, IDataStream* source, int, int) override {
        char buffer[64];
        source->Read(buffer, sizeof(buffer));
        const int now = ++inside;
        int most = mostInside.load();
        while (now > most && !mostInside.compare_exchange_weak(most, now)) {
        }
        if (++calls == 1) {
            holding = true;
            while (!released.load())
                std::this_thread::yield();
            holding = false;
        }
        --inside;
    }
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
};

struct Pipe {
    explicit Pipe(const std::string& name)
        : reader(GetDataStreamFactory()->CreateStream(("memory:" + name).c_str())),
          writer(GetDataStreamFactory()->CreateStream(("memory:" + name).c_str())) {
        reader->Open();
        writer->Open();
    }
    void Send(const char* text) { writer->Write(text, static_cast<int>(strlen(text))); }
    CRefPtr<IDataStream> reader, writer;
};

TEST(ArrivalDelivery, ACatcherThatHoldsItsMessageHoldsUpOnlyItsOwnStream) {
    Pipe held("arrival-held"), free("arrival-free");
    HoldingCatcher holding;
    CollectingCatcher collecting;
    held.reader->SetMessageCatcher(&holding);
    free.reader->SetMessageCatcher(&collecting);
    held.Send("x");
    ASSERT_TRUE(WaitUntil([&] { return holding.holding.load(); }));
    free.Send("still flows");
    EXPECT_TRUE(WaitUntil([&] { return collecting.Got() == "still flows"; }));
    holding.released = true;
    held.reader->SetMessageCatcher(nullptr);
    free.reader->SetMessageCatcher(nullptr);
}

// Two deliveries of one stream at once would let a later chunk overtake an earlier one.
TEST(ArrivalDelivery, MessagesOfOneStreamNeverRunAtOnceWhateverThreadPolls) {
    Pipe pipe("arrival-one-at-a-time");
    HoldingCatcher catcher;
    pipe.reader->SetMessageCatcher(&catcher);
    pipe.Send("x");
    ASSERT_TRUE(WaitUntil([&] { return catcher.holding.load(); }));
    pipe.Send("y");
    std::thread poller([&] {
        for (int i = 0; i < 20; ++i)
            pipe.reader->Poll();
    });
    poller.join();
    pipe.reader->Poll();
    EXPECT_EQ(catcher.calls.load(), 1) << "a poll delivered while a message still ran";
    catcher.released = true;
    EXPECT_TRUE(WaitUntil([&] { return catcher.calls.load() >= 2; })) << "what waits is still delivered";
    pipe.reader->SetMessageCatcher(nullptr);
    EXPECT_EQ(catcher.mostInside.load(), 1);
}

// What the stream took off its pipe in one go, a catcher may read a little per message.
TEST(ArrivalDelivery, ACatcherThatReadsPartOfWhatWaitsIsToldAgainUntilItHasAll) {
    struct SipCatcher : LumicUtilities::IDataStreamMessageCatcher {
        void OnMessage(int, IDataStream* source, int, int) override {
            char buffer[2];
            const int n = source->Read(buffer, sizeof(buffer));
            std::lock_guard<std::mutex> guard(mutex);
            got.append(buffer, static_cast<size_t>(std::max(n, 0)));
        }
        std::string Got() {
            std::lock_guard<std::mutex> guard(mutex);
            return got;
        }
        std::mutex mutex;
        std::string got;
    } catcher;
    Pipe pipe("arrival-sips");
    pipe.reader->SetMessageCatcher(&catcher);
    pipe.Send("0123456789");
    EXPECT_TRUE(WaitUntil([&] { return catcher.Got() == "0123456789"; })) << catcher.Got();
    pipe.reader->SetMessageCatcher(nullptr);
}

TEST(ArrivalDelivery, ACatcherMayDetachOrLetGoOfTheStreamFromInsideItsMessage) {
    struct LettingGo : LumicUtilities::IDataStreamMessageCatcher {
        void OnMessage(int, IDataStream* source, int, int) override {
            // Taken, so that a stream still attached would tell of the next arrival.
            char taken[16];
            source->Read(taken, sizeof taken);
            source->SetMessageCatcher(nullptr);
            held.Reset(); // the last reference: the stream goes once its message has returned
            ++calls;
        }
        CRefPtr<IDataStream> held;
        std::atomic<int> calls{0};
    } catcher;
    Pipe pipe("arrival-let-go");
    catcher.held = pipe.reader;
    pipe.reader->SetMessageCatcher(&catcher);
    pipe.reader.Reset();
    pipe.Send("x");
    EXPECT_TRUE(WaitUntil([&] { return catcher.calls.load() == 1; }));
    pipe.Send("y");
    // Nothing is left to deliver to: a second message would show here, given time to come, or under
    // the sanitizers.
    EXPECT_FALSE(WaitUntil([&] { return catcher.calls.load() > 1; }, std::chrono::milliseconds(500)));
    pipe.writer->Close();
    EXPECT_EQ(catcher.calls.load(), 1);
}

} // namespace
