// A device's script cannot take the process down: a script that allocates without end, asks to end
// the process or never returns is ended, logged, and the device carries data on.
#include "lua_host/CallTimeLimitGuard.h"
#include "plugin/tcpclient/TcpClientFixture.h"
#include "support/DataVolume.h"
#include "utilities/paths/ScratchTree.h"

namespace {

using namespace tcpclienttest;
using luatest::CallTimeLimitGuard;

const char kInterrupted[] = "interrupted: the script did not return in time";

class TcpClientScriptLimitTest : public TcpClientTest {
protected:
    void UseScript(const std::string& name, const std::string& text) {
        tree.File("Scripts/" + name + ".lua", text);
        settings.script = name;
    }
    // Bytes cross both ways between the peer of the serial port and the connection.
    void ExpectDataBothWays(SOCKET s) {
        ASSERT_TRUE(PeerWrite("up"));
        EXPECT_EQ(ReadFromSocket(s, 2), "up");
        ASSERT_TRUE(SendAll(s, "down"));
        EXPECT_EQ(PeerRead(4), "down");
    }
    pathtest::ScratchTree tree;
};

struct ScriptFault {
    const char* name;
    bool inEvent;      // in the connected event that Start raises, else at the top level
    const char* body;  // one line
    const char* error; // after "<script> : ", "%d" standing for the body's line
};

class TcpClientScriptFault : public TcpClientScriptLimitTest,
                             public ::testing::WithParamInterface<ScriptFault> {};

TEST_P(TcpClientScriptFault, IsLoggedAndTheProcessGoesOn) {
    const ScriptFault& fault = GetParam();
    const std::string text =
        fault.inEvent ? "function this.TcpClientConnected(t, d)\n" + std::string(fault.body) + "\nend\n"
                      : std::string(fault.body) + "\n";
    UseScript(fault.name, text);
    ASSERT_TRUE(Configure());
    EXPECT_EQ(device->Start(), fault.inEvent);
    std::string error = fault.error;
    if (const size_t at = error.find("%d"); at != std::string::npos)
        error.replace(at, 2, fault.inEvent ? "2" : "1");
    EXPECT_TRUE(host.HasLine(1, Prefix() + fault.name + " : " + error)) << host.Lines().size();
    EXPECT_EQ(host.HasLine(1, Prefix() + "Script " + fault.name + " cannot be loaded"), !fault.inEvent);
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    if (fault.inEvent)
        ExpectDataBothWays(s);
    // A sanitizer's shadow memory swamps the figure.
    if (!fwtest::kSanitizedBuild) {
        EXPECT_LT(fwtest::ProcessMemoryKb("VmHWM"), 200 * 1024);
    }
}

const char kHog[] = "local s = 'x' while true do s = s .. s end";
const char kExit[] = "os.exit(3)";
const char kExitError[] = "Scripts\\Exit.lua:%d: os.exit is not available to device scripts";

INSTANTIATE_TEST_SUITE_P(Cases, TcpClientScriptFault,
                         ::testing::Values(ScriptFault{"Hog", false, kHog, "not enough memory"},
                                           ScriptFault{"Hog", true, kHog, "not enough memory"},
                                           ScriptFault{"Exit", false, kExit, kExitError},
                                           ScriptFault{"Exit", true, kExit, kExitError}),
                         [](const ::testing::TestParamInfo<ScriptFault>& info) {
                             return std::string(info.param.name) +
                                    (info.param.inEvent ? "InEvent" : "AtTopLevel");
                         });

TEST_F(TcpClientScriptLimitTest, AConnectedEventOnTheConnectionThreadThatNeverReturnsIsEndedAndDataFlows) {
    CallTimeLimitGuard limit(300);
    UseScript("Loop", R"(
local calls = 0
function this.TcpClientConnected(t, d)
    calls = calls + 1
    t:SendString(d, "c" .. calls)
    if calls == 2 then
        while true do end
    end
end
)");
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET first = data.Accept();
    ASSERT_NE(first, INVALID_SOCKET);
    ASSERT_EQ(ReadFromSocket(first, 2), "c1");
    // The connection thread finds the connection gone, makes a new one and raises the event there.
    data.Forget(first);
    SOCKET second = data.Accept();
    ASSERT_NE(second, INVALID_SOCKET);
    ASSERT_EQ(ReadFromSocket(second, 2), "c2");
    ExpectDataBothWays(second);
    EXPECT_TRUE(host.HasLine(1, Prefix() + "Loop : Scripts\\Loop.lua:7: " + kInterrupted));
}

// The real limit: a script that takes a few seconds at load is not cut off.
TEST_F(TcpClientScriptLimitTest, AScriptThatWorksThreeSecondsAtLoadStarts) {
    UseScript("Slow", R"(
local start = os.time()
while os.time() - start < 4 do end
function this.TcpClientConnected(t, d) t:SendString(d, "ready") end
)");
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start()) << Client().LastScriptError();
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(ReadFromSocket(s, 5), "ready");
}

} // namespace
