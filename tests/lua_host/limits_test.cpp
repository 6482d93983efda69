// What keeps a script from taking the process down: the state's memory cap, the time limit of every
// call, and os.exit refused.
#include "CallTimeLimitGuard.h"
#include "LuaTestSupport.h"
#include "support/DataVolume.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using luatest::CallTimeLimitGuard;
using luatest::LuaFixture;

// Interrupts script code that the machine failed to end by itself, so a missing limit fails the
// test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(CLuaVirtualMachine& machine) : m_thread([this, &machine] { Watch(machine); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool Fired() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_fired;
    }

private:
    void Watch(CLuaVirtualMachine& machine) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; })) {
            m_fired = true;
            machine.InterruptAfter(0);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

struct Runaway {
    const char* name;
    const char* body;  // one line of script code that never ends well
    const char* error; // the last error after it, "%s" standing for the file's position
};

std::string Expected(const Runaway& runaway, const std::string& file) {
    std::string text = runaway.error;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, "Scripts\\" + file + ".lua:1:");
    return text;
}

class LuaRunaways : public LuaFixture, public testing::WithParamInterface<Runaway> {};

// At the top level and in a called function, again and again: each call is ended on its own, the
// process keeps its memory, and the state goes on working.
TEST_P(LuaRunaways, EndWithAnErrorAndLeaveTheStateWorking) {
    const Runaway& runaway = GetParam();
    CallTimeLimitGuard limit(200);
    Watchdog watchdog(machine);
    const std::string top = std::string(runaway.name) + "Top";
    EXPECT_FALSE(Run(top, std::string(runaway.body) + "\n"));
    EXPECT_EQ(LastError(), Expected(runaway, top));
    EXPECT_TRUE(machine.LastCallHitALimit());

    const std::string event = std::string(runaway.name) + "Event";
    ASSERT_TRUE(Run(event, std::string("function this.Ev() ") + runaway.body + " end\n" +
                               "function this.Quick() return 1 end\n"));
    const int stackTop = PushSentinels();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(script->PrepareCall("Ev"));
        EXPECT_FALSE(script->Call());
        EXPECT_EQ(LastError(), Expected(runaway, event));
        EXPECT_TRUE(machine.LastCallHitALimit());
        ASSERT_TRUE(script->PrepareCall("Quick"));
        EXPECT_TRUE(script->Call());
        EXPECT_FALSE(machine.WasInterrupted());
    }
    ExpectSentinels(stackTop);
    EXPECT_FALSE(watchdog.Fired());

    // Room for real work is there again once a runaway has been ended.
    EXPECT_TRUE(Run("after", "local t = {}\nfor i = 1, 16 do t[i] = string.rep(tostring(i), 1048576) end\n"))
        << LastError();
    // A sanitizer's shadow memory swamps the figure.
    if (!fwtest::kSanitizedBuild) {
        EXPECT_LT(fwtest::ProcessMemoryKb("VmHWM"), 200 * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LuaRunaways,
    testing::Values(Runaway{"Allocates", "local s = 'x' while true do s = s .. s end", "not enough memory"},
                    Runaway{"Spins", "while true do end",
                            "%s interrupted: the script did not return in time"},
                    Runaway{"Exits", "os.exit(3)", "%s os.exit is not available to device scripts"}),
    [](const testing::TestParamInfo<Runaway>& info) { return info.param.name; });

TEST_F(LuaFixture, AHookThatTheScriptRemovedIsBackForTheNextCall) {
    CallTimeLimitGuard limit(200);
    Watchdog watchdog(machine);
    ASSERT_TRUE(Run("unhooks", "debug.sethook()\nfunction this.Ev() while true do end end\n"));
    ASSERT_TRUE(script->PrepareCall("Ev"));
    EXPECT_FALSE(script->Call());
    EXPECT_TRUE(machine.WasInterrupted());
    EXPECT_FALSE(watchdog.Fired());
}

TEST_F(LuaFixture, AnErrorOfTheScriptsOwnIsNoLimit) {
    EXPECT_FALSE(Run("raises", "error('boom')\n"));
    EXPECT_FALSE(machine.LastCallHitALimit());
    // os.exit's error is an ordinary one to the script: it may catch it and go on.
    EXPECT_TRUE(Run("catches", "assert(not pcall(os.exit, 1))\nassert(type(os.time()) == 'number')\n"))
        << LastError();
}

} // namespace
