#include "common/IDataStream.h"
#include "streams/LoopbackListener.h"
#include "support/PosixPorts.h"
#include "support/Wait.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using fwtest::WaitUntil;

// Gathers bytes over as many reads as it takes. The result can be longer than expected, since a
// read takes up to 4096 bytes, and after a time-out it is whatever came, so a failed comparison
// shows the partial text.
std::string ReadAll(IDataStream* stream, size_t expected) {
    std::string got;
    WaitUntil([&] {
        char buffer[4096];
        int n = stream->Read(buffer, sizeof(buffer));
        if (n > 0)
            got.append(buffer, static_cast<size_t>(n));
        return got.size() >= expected;
    });
    return got;
}

using Listener = fwtest::LoopbackListener;

int ConnectTo(int port) {
    return fwtest::ConnectLoopback(port);
}

// Blocks until n bytes have come, but returns fewer when the peer closes or the socket fails, and
// possibly more, since each recv asks for a full buffer.
std::string RecvExactly(int fd, size_t n) {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        ssize_t r = ::recv(fd, buffer, sizeof(buffer), 0);
        if (r <= 0)
            break;
        got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

TEST(Streams, TcpClientByKindAndPropertiesCarriesBothWaysAndSeesPeerClose) {
    Listener listener;
    IDataStreamFactory* factory = GetDataStreamFactory();
    // Configured by properties here; the end of the test checks that the same values come back as
    // a settings text.
    CRefPtr<IDataStream> stream = factory->CreateStreamOfKind(STREAM_KIND_TCP_CLIENT);
    stream->SetStringProperty("Host", "127.0.0.1");
    stream->SetIntProperty("Port", listener.port);
    // The system completes the connect from the listener's queue, so Open can succeed before
    // accept is called and no second thread is needed.
    ASSERT_TRUE(stream->Open());
    int peer = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    EXPECT_EQ(stream->Write("hello", 5), 5);
    EXPECT_EQ(RecvExactly(peer, 5), "hello");
    ASSERT_EQ(::send(peer, "world!", 6, 0), 6);
    EXPECT_EQ(ReadAll(stream.Get(), 6), "world!");
    EXPECT_EQ(stream->GetBytesSent(), 5u);
    EXPECT_EQ(stream->GetBytesReceived(), 6u);

    ::send(peer, "tail", 4, 0);
    ::close(peer);
    // Unread bytes are still read before the stream reports closed.
    EXPECT_TRUE(WaitUntil([&] { return stream->GetAvailable() == 4; }));
    EXPECT_TRUE(stream->IsOpen());
    EXPECT_EQ(ReadAll(stream.Get(), 4), "tail");
    EXPECT_TRUE(WaitUntil([&] { return !stream->IsOpen(); }));
    EXPECT_EQ(stream->Write("x", 1), 0) << "a write on a closed stream does nothing";

    char* settings = factory->GetStreamSettings(stream);
    EXPECT_STREQ(settings, ("tcp:127.0.0.1:" + std::to_string(listener.port)).c_str());
    factory->FreeStreamString(settings);
}

// A listener whose queue is full answers no further connect, so an Open waits its whole time-out.
TEST(Streams, AStreamAnswersOtherCallsWhileItsOpenWaits) {
    Listener full;
    ::listen(full.fd, 0);
    // This connection is never accepted. It takes the one place that a backlog of 0 leaves on
    // Linux, so the stream's connect gets no answer.
    const int queued = ConnectTo(full.port);
    ASSERT_GE(queued, 0);
    CRefPtr<IDataStream> stream =
        GetDataStreamFactory()->CreateStream(("tcp:127.0.0.1:" + std::to_string(full.port)).c_str());
    // Starts as true, so a thread that has not yet run is not mistaken for an Open that has ended.
    std::atomic<bool> opening{true};
    std::thread opener([&] {
        stream->Open();
        opening = false;
    });
    // Lets the opener reach its connect; the check below holds however long this took.
    WaitUntil([&] { return !opening.load(); }, std::chrono::milliseconds(300));
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_EQ(stream->Write("x", 1), 0);
    EXPECT_EQ(stream->GetAvailable(), 0);
    // Has to be read after the three calls: if one of them had waited for Open, the flag would be
    // false by now.
    EXPECT_TRUE(opening.load()) << "the calls waited for the connect";
    opener.join();
    EXPECT_FALSE(stream->IsOpen());
    ::close(queued);
}

// A connect that gets no answer would hold its Open for the whole time-out; a Close ends it at once,
// and the stream opens as before afterwards.
TEST(Streams, ACloseEndsAnOpenThatWaitsForItsPeer) {
    Listener full;
    ::listen(full.fd, 0);
    const int queued = ConnectTo(full.port);
    ASSERT_GE(queued, 0);
    CRefPtr<IDataStream> stream = GetDataStreamFactory()->CreateStreamOfKind(STREAM_KIND_TCP_CLIENT);
    stream->SetStringProperty("Host", "127.0.0.1");
    stream->SetIntProperty("Port", full.port);
    std::atomic<bool> opening{true};
    std::atomic<bool> opened{false};
    std::thread opener([&] {
        opened = stream->Open();
        opening = false;
    });
    // Closed again until the Open returns: a close before the connect began has nothing to end yet.
    // Before, the Open waited out its 3 s whatever was closed meanwhile.
    const bool ended = WaitUntil(
        [&] {
            stream->Close();
            return !opening.load();
        },
        std::chrono::milliseconds(1500));
    opener.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(opened.load());
    EXPECT_FALSE(stream->IsOpen());
    Listener answering;
    stream->SetIntProperty("Port", answering.port);
    EXPECT_TRUE(stream->Open());
    ::close(queued);
}

TEST(Streams, OpenFailsWhenNobodyListens) {
    // Held, not listening: nobody else can start listening there meanwhile.
    const fwtest::HeldLoopbackPort refusing(false);
    ASSERT_NE(refusing.Port(), 0);
    CRefPtr<IDataStream> stream =
        GetDataStreamFactory()->CreateStream(("tcp:127.0.0.1:" + std::to_string(refusing.Port())).c_str());
    EXPECT_FALSE(stream->Open());
    EXPECT_FALSE(stream->IsOpen());
    CRefPtr<IDataStream> unconfigured = GetDataStreamFactory()->CreateStreamOfKind(STREAM_KIND_DEFAULT);
    EXPECT_FALSE(unconfigured->Open());
}

TEST(Streams, ListenAcceptsOnePeerAtATime) {
    // A free port, then listen on it through the stream.
    int port = 0;
    CRefPtr<IDataStream> stream = fwtest::OpenListeningStream(&port);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->IsOpen());
    for (const char* text : {"first", "second"}) {
        int client = ConnectTo(port);
        ASSERT_GE(client, 0);
        ::send(client, text, strlen(text), 0);
        EXPECT_EQ(ReadAll(stream.Get(), strlen(text)), text);
        EXPECT_EQ(stream->Write("ack", 3), 3);
        EXPECT_EQ(RecvExactly(client, 3), "ack");
        ::close(client);
        EXPECT_TRUE(WaitUntil([&] { return stream->GetAvailable() == 0 && stream->IsOpen(); }));
    }
    stream->Close();
    EXPECT_FALSE(stream->IsOpen());
}

TEST(Streams, ListenLetsGoOfAPeerThatTakesNothingAndAcceptsTheNext) {
    int port = 0;
    CRefPtr<IDataStream> stream = fwtest::OpenListeningStream(&port);
    ASSERT_TRUE(stream);
    const int stalled = fwtest::ConnectLoopback(port);
    ASSERT_GE(stalled, 0);
    ::send(stalled, "hi", 2, 0);
    EXPECT_EQ(ReadAll(stream.Get(), 2), "hi");
    // Far more than the socket buffers hold: the write gives up on the peer after the send time-out.
    std::string data(32 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 13 + i / 509) & 0xff);
    EXPECT_EQ(stream->Write(data.data(), static_cast<int>(data.size())), 0);
    // What it was given has no gap, and then its connection ends.
    std::string got;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(stalled, buffer, sizeof(buffer), 0)) > 0)
        got.append(buffer, static_cast<size_t>(n));
    EXPECT_LT(got.size(), data.size());
    EXPECT_TRUE(data.compare(0, got.size(), got) == 0);
    ::close(stalled);
    // Once its owner has polled, the next peer is the stream's own.
    const int next = ConnectTo(port);
    ASSERT_GE(next, 0);
    stream->Poll();
    EXPECT_EQ(stream->Write("next", 4), 4);
    EXPECT_EQ(RecvExactly(next, 4), "next");
    EXPECT_TRUE(stream->IsOpen());
    ::close(next);
}

TEST(Streams, AWriteThatGivesUpOnItsPeerCountsWhatThePeerWasGiven) {
    const int port = fwtest::FreeLoopbackPort();
    CRefPtr<IDataStream> stream =
        GetDataStreamFactory()->CreateStream(("tcp-listen:127.0.0.1:" + std::to_string(port)).c_str());
    ASSERT_TRUE(stream->Open());
    const int stalled = fwtest::ConnectLoopback(port);
    ASSERT_GE(stalled, 0);
    const std::string data(16 << 20, 'x');
    EXPECT_EQ(stream->Write(data.data(), static_cast<int>(data.size())), 0);
    // All it was given, up to the end of its connection.
    const std::string got = RecvExactly(stalled, std::string::npos);
    ::close(stalled);
    EXPECT_GT(got.size(), 0u);
    EXPECT_EQ(stream->GetBytesSent(), got.size());
}

TEST(Streams, FileAppendsAndReadsNothing) {
    // A writable array, because mkstemp replaces the X characters in place; the later uses of path
    // need the finished name.
    char path[] = "/tmp/fw-stream-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::write(fd, "old;", 4);
    ::close(fd);
    CRefPtr<IDataStream> stream = GetDataStreamFactory()->CreateStream((std::string("file:") + path).c_str());
    ASSERT_TRUE(stream->Open());
    stream->Write("abc", 3);
    stream->Write("def", 3);
    EXPECT_EQ(stream->GetAvailable(), 0);
    stream->Close();
    // Read only after Close, and compared with "old;" in front, so a stream that truncated the
    // file would fail.
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "old;abcdef");
    std::remove(path);
}

TEST(Streams, UnreadableSettingsGiveAStreamThatSaysWhy) {
    // Creation does not fail for any of these texts. The stream exists, refuses to open, and
    // carries the reason in its name.
    for (const char* text : {"", "bogus:1", "tcp:host", "tcp:host:99999", "tcp-listen:x",
                             "file:", "memory:", "memory:a;b", "tcp:h:1,2"}) {
        CRefPtr<IDataStream> stream = GetDataStreamFactory()->CreateStream(text);
        ASSERT_TRUE(stream) << text;
        EXPECT_FALSE(stream->Open()) << text;
        EXPECT_NE(std::string(stream->GetName()).find("Invalid stream settings"), std::string::npos) << text;
    }
}

struct CountingCatcher : LumicUtilities::IDataStreamMessageCatcher {
    void OnMessage(int message, IDataStream* source, int, int) override {
        running = true;
        if (message == STREAM_MESSAGE_DATA_AVAILABLE) {
            char buffer[256];
            int n = source->Read(buffer, sizeof(buffer));
            std::lock_guard<std::mutex> guard(mutex);
            if (n > 0)
                got.append(buffer, static_cast<size_t>(n));
        }
        ++calls;
        while (holdInside.load())
            std::this_thread::yield();
        running = false;
    }
    std::string Got() {
        std::lock_guard<std::mutex> guard(mutex);
        return got;
    }
    std::mutex mutex;
    std::string got;
    std::atomic<int> calls{0};
    std::atomic<bool> running{false};
    std::atomic<bool> holdInside{false};
};

// Whichever thread delivers it, the event thread or the poller, what waits comes in one message.
TEST(Streams, MemoryPipeDeliversMessageThreeFromPoll) {
    CRefPtr<IDataStream> a = GetDataStreamFactory()->CreateStream("memory:poll-test");
    CRefPtr<IDataStream> b = GetDataStreamFactory()->CreateStream("memory:poll-test");
    ASSERT_TRUE(a->Open());
    ASSERT_TRUE(b->Open());
    CountingCatcher catcher;
    b->SetMessageCatcher(&catcher);
    b->Poll();
    EXPECT_EQ(catcher.calls.load(), 0) << "no message while nothing waits";
    a->Write("ping", 4);
    EXPECT_TRUE(WaitUntil([&] {
        b->Poll();
        // The bytes are taken before the message is counted: wait for both.
        return catcher.Got() == "ping" && catcher.calls.load() > 0;
    }));
    EXPECT_EQ(catcher.calls.load(), 1);
    EXPECT_EQ(a->GetAvailable(), 0) << "a writer does not read its own bytes";
}

TEST(Streams, DetachingTheCatcherWaitsForARunningMessage) {
    CRefPtr<IDataStream> a = GetDataStreamFactory()->CreateStream("memory:detach-test");
    CRefPtr<IDataStream> b = GetDataStreamFactory()->CreateStream("memory:detach-test");
    a->Open();
    b->Open();
    CountingCatcher catcher;
    // Set before the poller starts; otherwise the message could be over before the detacher gets
    // going.
    catcher.holdInside = true;
    b->SetMessageCatcher(&catcher);
    a->Write("x", 1);
    std::thread poller([&] { b->Poll(); });
    // Detaching begins only once the handler is known to be inside, or there would be nothing to
    // wait for.
    ASSERT_TRUE(WaitUntil([&] { return catcher.running.load(); }));
    std::atomic<bool> detached{false};
    std::thread detacher([&] {
        b->SetMessageCatcher(nullptr);
        detached = true;
    });
    // The detacher must still be waiting while the message runs; let the message end, then it returns.
    EXPECT_FALSE(detached.load());
    catcher.holdInside = false;
    EXPECT_TRUE(WaitUntil([&] { return detached.load(); }));
    EXPECT_FALSE(catcher.running.load());
    poller.join();
    detacher.join();
}

// A catcher whose first message holds until released; later ones return at once.
struct HoldingFirstCatcher : LumicUtilities::IDataStreamMessageCatcher {
    void OnMessage(int, IDataStream*, int, int) override {
        // The increment is atomic, so exactly one call sees 1 and holds, even with two threads
        // polling. The handler leaves the bytes unread, which is why one written byte is enough to
        // give the second poll a message as well.
        if (++calls == 1) {
            holding = true;
            while (!released.load())
                std::this_thread::yield();
            holding = false;
        }
    }
    std::atomic<int> calls{0};
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
};

// A message runs on another thread (the event thread's or a poller's); a thread that polled meanwhile
// detaches, and waits for that message to end.
TEST(Streams, DetachingWaitsForAMessageOfAnotherPollingThread) {
    CRefPtr<IDataStream> a = GetDataStreamFactory()->CreateStream("memory:review2-two-pollers");
    CRefPtr<IDataStream> b = GetDataStreamFactory()->CreateStream("memory:review2-two-pollers");
    ASSERT_TRUE(a->Open());
    ASSERT_TRUE(b->Open());
    HoldingFirstCatcher catcher;
    b->SetMessageCatcher(&catcher);
    a->Write("x", 1);
    std::thread first([&] { b->Poll(); });
    EXPECT_TRUE(WaitUntil([&] { return catcher.holding.load(); }));
    std::atomic<bool> detached{false};
    std::atomic<bool> stillInside{false};
    std::thread second([&] {
        b->Poll(); // delivers nothing while the stream's message runs
        b->SetMessageCatcher(nullptr);
        stillInside = catcher.holding.load();
        detached = true;
    });
    // Gives a wrong early return the chance to show; the outcome is checked below either way.
    WaitUntil([&] { return detached.load(); }, std::chrono::milliseconds(300));
    catcher.released = true;
    first.join();
    second.join();
    EXPECT_TRUE(detached.load());
    EXPECT_FALSE(stillInside.load()) << "detached while another thread's message still ran";
}

} // namespace

namespace {

// Reading a stream that never received anything reads nothing (and touches no buffer).
TEST(Streams, CatcherThatThrowsEndsOnlyItsMessage) {
    CRefPtr<IDataStream> a = GetDataStreamFactory()->CreateStream("memory:throwing-catcher");
    CRefPtr<IDataStream> b = GetDataStreamFactory()->CreateStream("memory:throwing-catcher");
    ASSERT_TRUE(a->Open());
    ASSERT_TRUE(b->Open());
    struct Throwing : LumicUtilities::IDataStreamMessageCatcher {
        void OnMessage(int, IDataStream*, int, int) override {
            ++calls;
            throw std::bad_alloc();
        }
        std::atomic<int> calls{0};
    } catcher;
    b->SetMessageCatcher(&catcher);
    a->Write("ping", 4);
    EXPECT_TRUE(WaitUntil([&] {
        EXPECT_NO_THROW(b->Poll());
        return catcher.calls.load() >= 2;
    })) << "the bytes still wait and are offered again";
    // Its deliveries were signed off: detaching does not wait for them.
    b->SetMessageCatcher(nullptr);
    EXPECT_EQ(b->GetAvailable(), 4);
}

TEST(Streams, ReadBeforeAnyDataReadsNothing) {
    CRefPtr<IDataStream> a = GetDataStreamFactory()->CreateStream("memory:empty-read");
    ASSERT_TRUE(a->Open());
    char buffer[8];
    EXPECT_EQ(a->Read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(a->GetAvailable(), 0);
}

TEST(Streams, AReaderPastTheBoundTakesTheSocketsBacklogInOneReadInOrder) {
    Listener listener;
    CRefPtr<IDataStream> stream = GetDataStreamFactory()->CreateStreamOfKind(STREAM_KIND_TCP_CLIENT);
    stream->SetStringProperty("Host", "127.0.0.1");
    stream->SetIntProperty("Port", listener.port);
    ASSERT_TRUE(stream->Open());
    int peer = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    std::string data(6 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 13 + i / 4093) & 0xff);
    // Sending needs its own thread: 6 MiB is more than the stream takes in unread, so send can
    // block until the loop below reads.
    std::thread sending([&] {
        for (size_t sent = 0; sent < data.size();) {
            // MSG_NOSIGNAL turns a lost connection into an error return instead of a signal that
            // would end the test program. A short send only moves the start of the next one.
            ssize_t n = ::send(peer, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
    });
    // The stream holds its 1 MiB; what else has come waits in the socket, and counts as available.
    ASSERT_TRUE(WaitUntil([&] { return stream->GetAvailable() > (1 << 20); }));
    std::string got;
    std::vector<char> buffer;
    bool first = true;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int available = stream->GetAvailable();
            EXPECT_LE(available, 8 << 20);
            // Nothing waiting is not yet the end, since the sender may just be slower; only the
            // full length finishes the wait.
            if (available <= 0)
                return got.size() >= data.size();
            // Sized to the amount just reported, so the read can take the inbox and the socket's
            // backlog together.
            buffer.resize(static_cast<size_t>(available));
            const int n = stream->Read(buffer.data(), available);
            EXPECT_GT(n, 0);
            EXPECT_LE(n, available);
            // Only the first read has a known backlog, because the wait before the loop saw more
            // than 1 MiB available; later reads may find less.
            if (first) {
                EXPECT_GT(n, 1 << 20) << "the backlog comes in the same read as the inbox";
            }
            first = false;
            // The max keeps a negative result from turning into a huge length in the cast.
            got.append(buffer.data(), static_cast<size_t>(std::max(n, 0)));
            return got.size() >= data.size();
        },
        std::chrono::seconds(30)));
    sending.join();
    EXPECT_TRUE(got == data) << got.size();
    EXPECT_EQ(stream->GetBytesReceived(), data.size());
    ::close(peer);
    EXPECT_TRUE(WaitUntil([&] { return !stream->IsOpen(); }));
}

TEST(Streams, MemoryPipeWriterWaitsForItsReaderAndLetsGoOfOneThatTakesNothing) {
    CRefPtr<IDataStream> writer = GetDataStreamFactory()->CreateStream("memory:bounded");
    CRefPtr<IDataStream> reader = GetDataStreamFactory()->CreateStream("memory:bounded");
    ASSERT_TRUE(writer->Open());
    ASSERT_TRUE(reader->Open());
    std::string data(8 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + i / 1021) & 0xff);
    // A plain int is enough, since it is read only after the writing thread has been joined.
    int written = 0;
    // At 8 MiB the data is far over the 1 MiB that may wait unread, so Write has to block and
    // cannot share a thread with the reader.
    std::thread writing([&] { written = writer->Write(data.data(), static_cast<int>(data.size())); });
    // A slow reader: what waits unread stays bounded, and every byte comes in order.
    std::string got;
    int mostWaiting = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Measured before each read takes its share, when the amount waiting is at its highest
            // for this thread.
            mostWaiting = std::max(mostWaiting, reader->GetAvailable());
            char buffer[64 * 1024];
            const int n = reader->Read(buffer, sizeof(buffer));
            if (n > 0)
                got.append(buffer, static_cast<size_t>(n));
            return got.size() >= data.size();
        },
        std::chrono::seconds(30)));
    writing.join();
    EXPECT_EQ(written, static_cast<int>(data.size()));
    EXPECT_TRUE(got == data);
    EXPECT_LE(mostWaiting, 1 << 20);

    // A reader that takes nothing holds the writer up for one send time-out, then is let go: it reads
    // what it was given, with no gap, and its stream ends.
    const auto start = std::chrono::steady_clock::now();
    // With nobody reading, the first 1 MiB of the 2 MiB fits and the rest waits until the
    // time-out. The result is 0 although half of the data was delivered.
    EXPECT_EQ(writer->Write(data.data(), 2 << 20), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Exactly the first 1048576 bytes must be left to read, and the stream may report its end only
    // after they are taken.
    const std::string kept = ReadAll(reader.Get(), 1 << 20);
    EXPECT_TRUE(kept == data.substr(0, 1 << 20)) << kept.size();
    EXPECT_TRUE(WaitUntil([&] { return !reader->IsOpen(); }));
}

} // namespace
