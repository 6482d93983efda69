// Scripts: loading from the scripts folder, connection events, SendString, failures.
#include "plugin/tcpclient/TcpClientFixture.h"
#include "utilities/paths/ScratchTree.h"

#include <fw/clock.h>

#include <filesystem>
#include <future>

namespace {

using namespace tcpclienttest;

// Gives each test a folder tree of its own for scripts. UseScript only changes the settings, so it
// has to come before the Configure that hands them to the device.
class TcpClientScriptTest : public TcpClientTest {
protected:
    // Writes Scripts/<name>.lua and names it in the settings.
    void UseScript(const std::string& name, const std::string& text) {
        tree.File("Scripts/" + name + ".lua", text);
        settings.script = name;
    }
    pathtest::ScratchTree tree;
};

// The script saves its table and then overwrites the global "this", so the events must be looked
// up in the original table. The global function of the same name is a decoy: if it ran, "global"
// would appear in the stream.
TEST_F(TcpClientScriptTest, EventsGetTheTableAndTheDeviceAndSendStringWritesToTheConnection) {
    UseScript("Echo", R"(
local self = this
this = "replaced"
function self.TcpClientConnected(t, device)
    if t == self and type(device) == "userdata" then
        t:SendString(device, "hello;")
        t:SendString(device, 123)
        -- Anything but its own device, or a text, is ignored.
        t:SendString(t[0], "no")
        t:SendString(nil, "no")
        t:SendString(device, {})
        t:SendString(device)
        t:SendString(device, ";end")
    end
end
function self.TcpClientDisconnecting(t, device) t:SendString(device, "bye") end
function self.TcpClientDisconnected(t, device) t:SendString(device, "lost") end
function TcpClientConnected(t, device) self:SendString(device, "global") end
)");
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    // The three accepted sends add up to 6 + 3 + 4 = 13 bytes, with the number 123 sent as text. A
    // wrongly accepted "no" would stand before ";end" and break the match.
    EXPECT_EQ(ReadFromSocket(s, 13), "hello;123;end");
    ASSERT_TRUE(device->Stop());
    // Disconnecting still reaches the peer; Disconnected comes after the close.
    EXPECT_EQ(ReadFromSocket(s, 100), "bye");
    // The ignored SendString calls, and the one made after the close, must not raise Lua errors
    // either.
    EXPECT_EQ(Client().LastScriptError(), "");
}

// Atomic, because the test advances it while the device's threads read it.
std::atomic<DWORD> g_now{1000};
DWORD TestClock() {
    return g_now.load();
}

// The test's clock for the guard's life.
struct TestClockInUse {
    TestClockInUse() {
        // The value is reset before the clock is installed, so no reader sees a time left over
        // from an earlier use.
        g_now = 1000;
        fw_SetTickSource(TestClock);
    }
    ~TestClockInUse() { fw_SetTickSource(nullptr); }
};

// The script counts lost connections, and the count goes out with each greeting: "+0" first, then
// "+1" after the time-out. This shows the order of the events and also that one Lua state lives on
// across a reconnect.
TEST_F(TcpClientScriptTest, ReadTimeOutRaisesDisconnectingDisconnectedThenConnected) {
    // Installed before Start, so the device's first note of the time is already taken from the
    // test's clock.
    TestClockInUse clock;
    UseScript("Count", R"(
local lost = 0
function this.TcpClientConnected(t, d) t:SendString(d, "+" .. lost) end
function this.TcpClientDisconnecting(t, d) t:SendString(d, "-") end
function this.TcpClientDisconnected(t, d) lost = lost + 1 end
)");
    settings.readTimeout = 2;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET first = data.Accept();
    ASSERT_NE(first, INVALID_SOCKET);
    EXPECT_EQ(ReadFromSocket(first, 2), "+0");
    // Once a byte crossed, the connection thread runs and has noted the time of the last data.
    ASSERT_TRUE(SendAll(first, "x"));
    ASSERT_EQ(PeerRead(1), "x");
    // The limit of 2 seconds is reached exactly, as the clock goes from 1000 to 3000.
    g_now += 2000;
    // Up to 100 bytes are asked for but a single "-" is expected, so the read also shows that
    // nothing else was sent before the close.
    EXPECT_EQ(ReadFromSocket(first, 100), "-");
    SOCKET second = data.Accept();
    ASSERT_NE(second, INVALID_SOCKET);
    EXPECT_EQ(ReadFromSocket(second, 2), "+1");
    ASSERT_TRUE(device->Stop());
    EXPECT_EQ(ReadFromSocket(second, 100), "-");
}

// The loader and the events report an interruption with the same text, placed after the script's
// file name and line.
const char kInterrupted[] = "interrupted: the script did not return in time";

const char kSeparatorRefused[] = "a script name cannot contain \"/\" or \"\\\"";

// One script that must not load, with the reason expected in the log. When scriptText is null no
// file is written, either because it has to be missing or because the name must be refused before
// any file is opened.
struct LoadFailure {
    const char* name;
    std::string scriptName;
    const char* scriptText; // written to Scripts/<scriptName>.lua when not null
    std::string error;      // what the loader's line carries after "<script> : "
};

class TcpClientLoadFailure : public TcpClientScriptTest, public ::testing::WithParamInterface<LoadFailure> {};

// Start connects before it loads the script, so a load failure has to undo the connection and the
// serial port. The test looks for both log lines, for the closed connection and then for a second
// Start that works.
TEST_P(TcpClientLoadFailure, StartFailsWithBothLinesAndLeavesNothingOpen) {
    const LoadFailure& c = GetParam();
    // A script outside the folder that a name could reach; it must never run.
    tree.File("outside.lua", "io.open('ran.txt', 'w'):write('x')\n");
    // This copy is what "sub/outside" would reach if separators were let through. The marker file
    // ran.txt would give away that either copy ran.
    tree.File("Scripts/sub/outside.lua", "io.open('ran.txt', 'w'):write('x')\n");
    // The name is set directly because UseScript would also write a file, and for a name like
    // "../outside" that file would land outside the Scripts folder.
    settings.script = c.scriptName;
    if (c.scriptText)
        UseScript(c.scriptName, c.scriptText);
    ASSERT_TRUE(Configure());
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.HasLine(1, Prefix() + c.scriptName + " : " + c.error)) << host.Lines().size();
    EXPECT_TRUE(host.HasLine(1, Prefix() + "Script " + c.scriptName + " cannot be loaded"));
    EXPECT_FALSE(std::filesystem::exists(tree.Path("ran.txt")));
    // The data connection was made and closed again; the serial port is free.
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_TRUE(SeesClose(s));
    EXPECT_EQ(device->GetStatus(), 2);

    // Nothing was left open, so a good script makes the next Start work.
    UseScript("Good", "");
    ASSERT_TRUE(Configure());
    EXPECT_TRUE(device->Start());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TcpClientLoadFailure,
    ::testing::Values(
        LoadFailure{"Missing", "Echo", nullptr, "cannot open Scripts\\Echo.lua: No such file or directory"},
        LoadFailure{"Syntax", "Bad", "x = = 1\n", "Scripts\\Bad.lua:1: unexpected symbol near '='"},
        LoadFailure{"TopLevelError", "Raises", "local a = 1\nerror('boom')\n", "Scripts\\Raises.lua:2: boom"},
        LoadFailure{"TopLevelNeverReturns", "Loop", "local a = 1\nwhile true do a = a + 1 end\n",
                    "Scripts\\Loop.lua:2: " + std::string(kInterrupted)},
        LoadFailure{"ParentFolder", "../outside", nullptr, kSeparatorRefused},
        LoadFailure{"ParentFolderBackslash", "..\\outside", nullptr, kSeparatorRefused},
        LoadFailure{"AbsolutePath", "/tmp/outside", nullptr, kSeparatorRefused},
        LoadFailure{"SubFolder", "sub/outside", nullptr, kSeparatorRefused}),
    [](const ::testing::TestParamInfo<LoadFailure>& info) { return info.param.name; });

// Only separators are refused, not dots. The name ".." becomes the file "...lua" within Scripts,
// because the extension is appended to it before it is opened.
TEST_F(TcpClientScriptTest, DotsWithoutASeparatorNameAFileInsideTheFolder) {
    const char* text = "function this.TcpClientConnected(t, d) t:SendString(d, 'inside') end\n";
    for (const char* name : {"a..b", ".."}) {
        SCOPED_TRACE(name);
        UseScript(name, text);
        ASSERT_TRUE(Configure());
        ASSERT_TRUE(device->Start());
        SOCKET s = data.Accept();
        ASSERT_NE(s, INVALID_SOCKET);
        EXPECT_EQ(ReadFromSocket(s, 6), "inside");
        // Each pass needs a stopped device, since Start returns false while it runs.
        ASSERT_TRUE(device->Stop());
    }
}

TEST_F(TcpClientScriptTest, AnErrorInAnEventIsKeptAndNotReported) {
    UseScript("Faulty", R"(
function this.TcpClientConnected(t, d) error("boom") end
)");
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    // The first connection is made within Start, so the event has already failed by now and its
    // error can be read.
    EXPECT_NE(Client().LastScriptError().find("boom"), std::string::npos) << Client().LastScriptError();
    // The device goes on, and raises the event again on the next connection.
    data.Forget(s);
    s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(SendAll(s, "on"));
    EXPECT_EQ(PeerRead(2), "on");
    // The script's error must stay out of the log, so no line at level 1 is allowed, even after
    // two failed events.
    for (const fwtest::LogLine& line : host.Lines())
        EXPECT_NE(line.level, 1) << line.text;
}

TEST_F(TcpClientScriptTest, EventsOfStartAndStopThatNeverReturnAreInterruptedAndLogged) {
    UseScript("Stuck", R"(
function this.TcpClientConnected(t, d)
    t:SendString(d, "in")
    while true do end
end
function this.TcpClientDisconnecting(t, d)
    while true do end
end
)");
    ASSERT_TRUE(Configure());
    // Start runs on another thread so that one stuck in the script fails the test after 30
    // seconds.
    auto started = std::async(std::launch::async, [&] { return device->Start(); });
    ASSERT_EQ(started.wait_for(30s), std::future_status::ready);
    // An interrupted event does not count as a failed start: the device runs on, and only the log
    // tells of it.
    EXPECT_TRUE(started.get());
    EXPECT_TRUE(host.HasLine(1, Prefix() + "Stuck : Scripts\\Stuck.lua:4: " + kInterrupted));
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(ReadFromSocket(s, 2), "in");
    // The device runs on: data crosses.
    ASSERT_TRUE(PeerWrite("up"));
    EXPECT_EQ(ReadFromSocket(s, 2), "up");
    auto stopped = std::async(std::launch::async, [&] { return device->Stop(); });
    ASSERT_EQ(stopped.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
    EXPECT_TRUE(host.HasLine(1, Prefix() + "Stuck : Scripts\\Stuck.lua:7: " + kInterrupted));
    EXPECT_TRUE(SeesClose(s));
}

// Here the loop runs on the connection thread and not in the caller of Stop. Only the first call
// loops, so the event that Stop may raise itself returns at once.
TEST_F(TcpClientScriptTest, StopInterruptsAnEventThatTheConnectionThreadIsStuckIn) {
    UseScript("Idle", R"(
local calls = 0
function this.TcpClientDisconnecting(t, d)
    calls = calls + 1
    if calls == 1 then
        t:SendString(d, "stuck")
        while true do end
    end
end
)");
    // One second without data makes the connection thread raise the event.
    settings.readTimeout = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    // The script sends "stuck" right before its loop, so reading it shows that the thread is in
    // the event when Stop is called.
    ASSERT_EQ(ReadFromSocket(s, 5), "stuck");
    auto stopped = std::async(std::launch::async, [&] { return device->Stop(); });
    ASSERT_EQ(stopped.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
    // The lines are counted because a mere search would not notice a second interruption, such as
    // one of Stop's own event.
    int interrupts = 0;
    for (const fwtest::LogLine& line : host.Lines())
        interrupts +=
            line.level == 1 && line.text == Prefix() + "Idle : Scripts\\Idle.lua:7: " + kInterrupted;
    EXPECT_EQ(interrupts, 1);
    // The state is fine afterwards: the next Start runs the script again.
    ASSERT_TRUE(device->Start());
    EXPECT_EQ(Client().LastScriptError(), "");
}

TEST_F(TcpClientScriptTest, NoScriptNameRunsWithoutAState) {
    // An empty name with the extension added would give ".lua". This file lies in wait there and
    // leaves ran.txt behind if it is ever run.
    tree.File("Scripts/.lua", "io.open('ran.txt', 'w'):write('x')\n");
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    ASSERT_NE(data.Accept(), INVALID_SOCKET);
    ASSERT_TRUE(device->Stop());
    EXPECT_FALSE(std::filesystem::exists(tree.Path("ran.txt")));
}

} // namespace
