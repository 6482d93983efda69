// The short pause a reader makes after finding its port's input queue empty.
#include "SerialTestSupport.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace serialtest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A port to read and a way to make input reach it: a pseudo-terminal's master, or a virtual pair's
// other end.
struct ReadPort {
    virtual ~ReadPort() = default;
    virtual bool ok() const = 0;
    virtual HANDLE& port() = 0;
    virtual void Reopen() = 0;
    virtual void Send(const char* text) = 0;
};

struct PtyPort : ReadPort {
    PtyPort() { Reopen(); }
    ~PtyPort() override { CloseHandle(handle); }
    bool ok() const override { return handle != INVALID_HANDLE_VALUE; }
    HANDLE& port() override { return handle; }
    void Reopen() override { handle = pty.ok() ? OpenPort(pty.name) : INVALID_HANDLE_VALUE; }
    void Send(const char* text) override {
        [[maybe_unused]] ssize_t n = ::write(pty.master, text, std::strlen(text));
    }
    Pty pty;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

struct PairPort : ReadPort {
    PairPort() {
        if (fw_CreateVirtualPair(nameA.c_str(), nameB.c_str())) {
            a = OpenPort(nameA);
            b = OpenPort(nameB);
        }
    }
    ~PairPort() override {
        CloseHandle(a);
        CloseHandle(b);
        fw_RemovePort(nameA.c_str());
        fw_RemovePort(nameB.c_str());
    }
    bool ok() const override { return a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE; }
    HANDLE& port() override { return a; }
    void Reopen() override { a = OpenPort(nameA); }
    void Send(const char* text) override {
        DWORD n = 0;
        WriteFile(b, text, static_cast<DWORD>(std::strlen(text)), &n, nullptr);
    }
    std::string nameA = UniqueName("IA"), nameB = UniqueName("IB");
    HANDLE a = INVALID_HANDLE_VALUE, b = INVALID_HANDLE_VALUE;
};

milliseconds TimedPause(DWORD asked) {
    const auto start = Clock::now();
    Sleep(asked);
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// An idle reader's pause lasts about 16 ms; one that input or a close cuts short lasts far less. A
// loaded machine can stretch any single pause, so the short ones get a few tries.
constexpr milliseconds kCutShort{10};

bool SomeTryIsShort(const std::function<milliseconds()>& attempt) {
    for (int i = 0; i < 5; ++i)
        if (attempt() < kCutShort)
            return true;
    return false;
}

// Runs `act` on another thread once this one is about to pause, and times the pause.
milliseconds PauseWhile(const std::function<void()>& act) {
    std::atomic<bool> pausing{false};
    std::thread other([&] {
        while (!pausing.load())
            std::this_thread::yield();
        act();
    });
    pausing = true;
    milliseconds took = TimedPause(1);
    other.join();
    return took;
}

using MakePort = std::function<std::unique_ptr<ReadPort>()>;

class IdlePause : public ::testing::TestWithParam<MakePort> {
protected:
    void SetUp() override {
        reader = GetParam()();
        ASSERT_TRUE(reader->ok());
    }
    // The reader's poll: a look at the queue, which is empty.
    bool EmptyLook() { return Queued(reader->port()) == 0; }
    // Takes what was sent, so the next look is empty again.
    bool Drain() {
        if (!fwtest::WaitUntil([&] { return Queued(reader->port()) > 0; }))
            return false;
        char buffer[16];
        DWORD n = 0;
        return ReadFile(reader->port(), buffer, Queued(reader->port()), &n, nullptr) && n > 0;
    }

    // What a thread did before (a modem-line query of another test) must not change its pauses.
    static void OnFreshThread(const std::function<void()>& body) { std::thread(body).join(); }

    std::unique_ptr<ReadPort> reader;
};

} // namespace

TEST_P(IdlePause, WithNoInputItLastsAClockIntervalAndOnlyRightAfterTheLook) {
    OnFreshThread([&] {
        EXPECT_TRUE(EmptyLook());
        EXPECT_GE(TimedPause(1), milliseconds(15));
        EXPECT_TRUE(SomeTryIsShort([] { return TimedPause(1); }));
        // Another call on the port between the look and the pause: an ordinary pause.
        EXPECT_TRUE(SomeTryIsShort([&] {
            EXPECT_TRUE(EmptyLook());
            PurgeComm(reader->port(), PURGE_RXCLEAR);
            return TimedPause(1);
        }));
    });
}

TEST_P(IdlePause, InputEndsItButNeverBeforeTheTimeAsked) {
    OnFreshThread([&] {
        EXPECT_TRUE(SomeTryIsShort([&] {
            EXPECT_TRUE(EmptyLook());
            milliseconds took = PauseWhile([&] { reader->Send("x"); });
            EXPECT_TRUE(Drain());
            return took;
        }));
        // Input queued before the pause begins still leaves the whole millisecond.
        EXPECT_TRUE(EmptyLook());
        reader->Send("y");
        const auto start = Clock::now();
        Sleep(1);
        EXPECT_GE(Clock::now() - start, milliseconds(1));
        EXPECT_TRUE(Drain());
    });
}

TEST_P(IdlePause, ClosingThePortEndsIt) {
    OnFreshThread([&] {
        EXPECT_TRUE(SomeTryIsShort([&] {
            EXPECT_TRUE(EmptyLook());
            HANDLE port = reader->port();
            milliseconds took = PauseWhile([port] { CloseHandle(port); });
            reader->Reopen();
            EXPECT_TRUE(reader->ok());
            return took;
        }));
    });
}

TEST_P(IdlePause, AThreadThatWatchesTheModemLinesPausesAsAsked) {
    OnFreshThread([&] {
        EXPECT_TRUE(SomeTryIsShort([&] {
            DWORD lines = 0;
            GetCommModemStatus(reader->port(), &lines); // a pseudo-terminal refuses: still a watch
            EXPECT_TRUE(EmptyLook());
            return TimedPause(1);
        }));
    });
}

INSTANTIATE_TEST_SUITE_P(Ports, IdlePause,
                         ::testing::Values(MakePort([] { return std::unique_ptr<ReadPort>(new PtyPort); }),
                                           MakePort([] { return std::unique_ptr<ReadPort>(new PairPort); })),
                         [](const auto& info) { return info.index == 0 ? "PseudoTerminal" : "VirtualPair"; });
