// The pause a reader makes after finding its port's input queue empty.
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
    // The device hangs up; false where this kind of port has no way to.
    virtual bool HangUp() { return false; }
    // Readers that wait idle on the port now; -1 where the port cannot tell.
    virtual int IdleReaders() const { return -1; }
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
    bool HangUp() override {
        pty.CloseMaster();
        return true;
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

struct FakeReadPort : ReadPort {
    FakeReadPort() : fake(fw_CreateFakePort(name.c_str())) { Reopen(); }
    ~FakeReadPort() override {
        CloseHandle(handle);
        fw_RemovePort(name.c_str());
    }
    bool ok() const override { return fake && handle != INVALID_HANDLE_VALUE; }
    HANDLE& port() override { return handle; }
    void Reopen() override { handle = OpenPort(name); }
    void Send(const char* text) override { fake->Feed(text); }
    bool HangUp() override {
        fake->HangUp();
        return true;
    }
    int IdleReaders() const override { return fake->IdleReaders(); }
    std::string name = UniqueName("IF");
    std::shared_ptr<fw::FakePort> fake;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

milliseconds TimedPause(DWORD asked) {
    const auto start = Clock::now();
    Sleep(asked);
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// A pause that input or a close cuts short lasts far less than a clock interval. A loaded machine can
// stretch any single pause, so the short ones get a few tries.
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

// A fresh thread's look at an empty queue and the pause after it; `between` runs between the two. The
// pause is ended from outside if it still lasts when the thread is let go.
class PausingThread {
public:
    explicit PausingThread(HANDLE port, std::function<void()> between = {}, DWORD milliseconds = 1)
        : port_(port), thread_([this, between, milliseconds] {
              emptyLook_ = Queued(port_) == 0;
              if (between)
                  between();
              Sleep(milliseconds);
              over_ = true;
          }) {}
    ~PausingThread() {
        if (!over_)
            fw_EndIdlePauses(port_);
        thread_.join();
    }
    bool Over() const { return over_; }
    bool LookWasEmpty() const { return emptyLook_; }

private:
    const HANDLE port_;
    std::atomic<bool> emptyLook_{false};
    std::atomic<bool> over_{false};
    std::thread thread_;
};

// Long next to any clock interval: a pause still under way after it waits for something to happen.
constexpr milliseconds kQuiet{200};

using MakePort = std::function<std::unique_ptr<ReadPort>()>;

std::string PortKindName(const ::testing::TestParamInfo<MakePort>& info) {
    static const char* const kNames[] = {"PseudoTerminal", "VirtualPair", "FakePort"};
    return kNames[info.index];
}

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

TEST_P(IdlePause, WithNoInputItLastsUntilInputACloseTheOwnersStopOrAHangUp) {
    auto reopen = [&] {
        CloseHandle(reader->port());
        reader->Reopen();
        ASSERT_TRUE(reader->ok());
    };
    struct Ending {
        const char* what;
        std::function<bool()> end; // false: this port cannot end a pause this way
        std::function<void()> after;
    };
    const Ending endings[] = {
        {"input", [&] { return reader->Send("x"), true; }, [&] { EXPECT_TRUE(Drain()); }},
        {"close", [&] { return CloseHandle(reader->port()) != FALSE; }, [&] { reader->Reopen(); }},
        {"stop", [&] { return fw_EndIdlePauses(reader->port()) != FALSE; },
         [&] {
             // Stopped, the port's later pauses last what they ask.
             PausingThread pause(reader->port());
             EXPECT_TRUE(fwtest::WaitUntil([&] { return pause.Over(); }));
             reopen();
         }},
        {"hang-up", [&] { return reader->HangUp(); }, [] {}},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        ASSERT_TRUE(reader->ok());
        {
            PausingThread pause(reader->port());
            EXPECT_FALSE(fwtest::WaitUntil([&] { return pause.Over(); }, kQuiet));
            EXPECT_TRUE(pause.LookWasEmpty());
            if (reader->IdleReaders() >= 0) {
                EXPECT_EQ(reader->IdleReaders(), 1);
            }
            if (!ending.end())
                return; // the pause is ended as the thread is let go
            EXPECT_TRUE(fwtest::WaitUntil([&] { return pause.Over(); }));
        }
        if (reader->IdleReaders() >= 0) {
            EXPECT_EQ(reader->IdleReaders(), 0);
        }
        ending.after();
    }
}

TEST_P(IdlePause, OnlyAShortPauseRightAfterTheLookWaitsForInput) {
    // Another call on the port between the look and the pause: an ordinary pause.
    {
        PausingThread pause(reader->port(), [&] { PurgeComm(reader->port(), PURGE_RXCLEAR); });
        EXPECT_TRUE(fwtest::WaitUntil([&] { return pause.Over(); }));
    }
    // A pause as long as a clock interval is never lengthened.
    PausingThread pause(reader->port(), {}, 20);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return pause.Over(); }));
}

TEST_P(IdlePause, APortThatReportsModemEventsKeepsItsPausesShort) {
    // Its idle reader may be the one that passes a line change on, seen through those events.
    ASSERT_TRUE(SetCommMask(reader->port(), EV_CTS | EV_DSR | EV_RLSD));
    PausingThread pause(reader->port());
    EXPECT_TRUE(fwtest::WaitUntil([&] { return pause.Over(); }));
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
                                           MakePort([] { return std::unique_ptr<ReadPort>(new PairPort); }),
                                           MakePort([] {
                                               return std::unique_ptr<ReadPort>(new FakeReadPort);
                                           })),
                         PortKindName);
