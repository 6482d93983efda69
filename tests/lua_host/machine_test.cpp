/*
 * Drives the Lua machine object through opening its state, running script files, tracing, keeping
 * the last error and being interrupted. Tests on the fixture pass Run a name and a text; the
 * script then reports itself as Scripts\name.lua, so that path and the line numbers inside the
 * text appear in the expected strings. Comparing lua_gettop before and after a call holds the
 * machine to leaving the Lua stack as it found it. Interrupts may be asked from a second thread,
 * because Run blocks until the script ends.
 */
#include "LuaTestSupport.h"
#include "support/Wait.h"

#include <cmath>
#include <filesystem>
#include <thread>

namespace {

using luatest::LuaFixture;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(LuaMachine, NewMachineHasNothing) {
    CLuaVirtualMachine machine;
    EXPECT_FALSE(machine.IsReady());
    EXPECT_EQ(machine.GetState(), nullptr);
    EXPECT_EQ(machine.GetLastErrorText(), nullptr);
    // With no state opened, the run must refuse by itself instead of handing Lua a null state.
    EXPECT_FALSE(machine.RunScriptFile("anything.lua"));
}

TEST(LuaMachine, OpenStateHasTheLibrariesAndTrace) {
    CLuaVirtualMachine machine;
    ASSERT_TRUE(machine.OpenState());
    lua_State* first = machine.GetState();
    ASSERT_TRUE(machine.OpenState());
    ASSERT_TRUE(machine.IsReady());
    // Fetched again because the second OpenState may have changed it; the earlier pointer is only
    // compared with null.
    lua_State* L = machine.GetState();
    EXPECT_NE(first, nullptr);
    for (const char* name : {"package", "table", "io", "os", "string", "math", "debug", "print", "trace"}) {
        // Pushes one value even when the global is missing (nil), so the pop is due on each pass.
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        EXPECT_FALSE(lua_isnil(L, -1)) << name;
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaFixture, TracePrintsMessageSourceAndLine) {
    CaptureStdout();
    const int top = lua_gettop(L());
    ASSERT_TRUE(Run("a", "-- one\n-- two\ntrace(\"hi\")\ntrace(42)\ntrace()\npcall(trace, 'inside')\n"));
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(GetCapturedStdout(), "script: hi -- at @Scripts\\a.lua(3)\n"
                                   "script: 42 -- at @Scripts\\a.lua(4)\n"
                                   "script: (null) -- at @Scripts\\a.lua(5)\n"
                                   "script: inside -- at =[C](-1)\n");
}

TEST_F(LuaFixture, TraceCalledStraightFromNativeCodeNamesNoCaller) {
    // The handler is the native trace itself, so no function stands above it to supply a source or
    // line.
    ASSERT_TRUE(Run("direct", "this.Ev = trace\n"));
    CaptureStdout();
    ASSERT_TRUE(script->PrepareCall("Ev"));
    script->PushPointerArg(nullptr);
    EXPECT_TRUE(script->Call());
    EXPECT_EQ(GetCapturedStdout(), "script: (null) -- at ?(-1)\n");
}

TEST_F(LuaFixture, FirstLineCommentIsSkippedAndLinesStillCount) {
    CaptureStdout();
    ASSERT_TRUE(Run("shebang", "#!/usr/bin/lua\ntrace('second')\n"));
    EXPECT_EQ(GetCapturedStdout(), "script: second -- at @Scripts\\shebang.lua(2)\n");
}

struct LoadFailure {
    const char* name;
    const char* text; // null: no file at all
    const char* error;
};

class LuaLoadFailures : public LuaFixture, public testing::WithParamInterface<LoadFailure> {};

TEST_P(LuaLoadFailures, KeepLuasTextAsLastError) {
    const LoadFailure& failure = GetParam();
    const int top = lua_gettop(L());
    bool loaded;
    // A null text writes no file, so the load fails at opening it.
    if (failure.text) {
        loaded = Run(failure.name, failure.text);
    } else {
        loaded = machine.RunScriptFile((std::string("Scripts\\") + failure.name + ".lua").c_str());
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(LastError(), failure.error);
    EXPECT_EQ(lua_gettop(L()), top);
}

// error('boom') puts the script position before the text, while level 0 adds none. The number 7 is
// kept as text; a table is neither text nor number, so no error text is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, LuaLoadFailures,
    testing::Values(LoadFailure{"missing", nullptr,
                                "cannot open Scripts\\missing.lua: No such file or directory"},
                    LoadFailure{"syntax", "x = = 1\n", "Scripts\\syntax.lua:1: unexpected symbol near '='"},
                    LoadFailure{"raises", "local a = 1\nerror('boom')\n", "Scripts\\raises.lua:2: boom"},
                    LoadFailure{"number", "error(7, 0)\n", "7"},
                    LoadFailure{"table", "error({})\n", "<none>"}));

TEST_F(LuaFixture, SuccessfulRunKeepsTheLastErrorAndDropsResults) {
    // Sets an error first, so the later check can tell whether a successful run clears it.
    EXPECT_FALSE(Run("bad", "error('first', 0)\n"));
    const int top = lua_gettop(L());
    EXPECT_TRUE(Run("good", "return 1, 2, 3\n"));
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(LastError(), "first");
}

TEST_F(LuaFixture, SaveLastErrorTakesTextsAndNumbersOnly) {
    lua_pushnumber(L(), 2.5);
    machine.SaveLastError();
    EXPECT_EQ(LastError(), "2.5");
    // lua_tolstring turns a number on the stack into a string in place; the type check ensures the
    // caller's value is left alone.
    EXPECT_EQ(lua_type(L(), -1), LUA_TNUMBER);
    lua_pushboolean(L(), 1);
    machine.SaveLastError();
    // A value with no text replaces the earlier "2.5" with null instead of leaving it stale.
    EXPECT_EQ(machine.GetLastErrorText(), nullptr);
    EXPECT_EQ(lua_gettop(L()), 2);
    // On an empty stack there is no top value to read, and the result must again be null.
    lua_settop(L(), 0);
    machine.SaveLastError();
    EXPECT_EQ(machine.GetLastErrorText(), nullptr);
}

} // namespace

namespace {

// Code that never returns, even when it catches the interrupt's error, gives the thread back; once
// the interrupt is cancelled, the state runs code again.
TEST_F(LuaFixture, AnInterruptEndsCodeThatCatchesItsErrorAndCanBeCancelled) {
    // Armed before Run, which would not return otherwise. The inner pcall swallows an error raised
    // in the inner loop and the outer loop starts over, so raising it once is not enough.
    machine.InterruptAfter(50);
    EXPECT_FALSE(Run("spin", "while true do pcall(function() while true do end end) end\n"));
    EXPECT_TRUE(machine.WasInterrupted());
    EXPECT_EQ(LastError(), "Scripts\\spin.lua:1: interrupted: the script did not return in time");
    machine.CancelInterrupt();
    EXPECT_FALSE(machine.WasInterrupted());
    EXPECT_TRUE(Run("after", "local n = 0\nfor i = 1, 100000 do n = n + i end\n"));
    EXPECT_FALSE(machine.WasInterrupted());
}

// Asked from another thread, as Stop does while a device thread runs the script.
TEST_F(LuaFixture, AnInterruptAskedFromAnotherThreadEndsTheRunningCode) {
    // The script creates the file just before its endless loop, so the interrupt arrives while the
    // script is running, not before it starts.
    std::thread asker([this] {
        fwtest::WaitUntil([this] { return std::filesystem::exists(folder.Path("running")); });
        machine.InterruptAfter(0);
    });
    EXPECT_FALSE(Run("wait", "io.open('running', 'w'):close()\nwhile true do end\n"));
    // Joined before the test body ends: destroying a joinable std::thread terminates the process.
    asker.join();
    EXPECT_TRUE(machine.WasInterrupted());
    EXPECT_EQ(LastError(), "Scripts\\wait.lua:2: interrupted: the script did not return in time");
}

// A script that tried to take the hook away is still ended by an interrupt from outside.
TEST_F(LuaFixture, AnInterruptEndsCodeThatTriedToRemoveTheHook) {
    // The first form clears the hook; the second installs a function with an empty mask and zero
    // count, so no event would call it.
    for (const char* unhook : {"debug.sethook()", "debug.sethook(function() end, '', 0)"}) {
        SCOPED_TRACE(unhook);
        // A file left by the first pass would release the asker before the second script starts,
        // and the first interrupt must be cancelled for the state to run code again.
        std::filesystem::remove(folder.Path("running"));
        machine.CancelInterrupt();
        std::thread asker([this] {
            fwtest::WaitUntil([this] { return std::filesystem::exists(folder.Path("running")); });
            machine.InterruptAfter(0);
        });
        EXPECT_FALSE(
            Run("unhook", std::string(unhook) + "\nio.open('running', 'w'):close()\nwhile true do end\n"));
        asker.join();
        EXPECT_TRUE(machine.WasInterrupted());
        EXPECT_EQ(LastError(), "Scripts\\unhook.lua:3: interrupted: the script did not return in time");
    }
}

} // namespace
