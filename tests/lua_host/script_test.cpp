/*
 * Checks both directions between scripts and native objects. A script calls native methods through
 * the object's table, where key 0 holds the object's address and each method is a C function;
 * RecordingScript notes what arrives, so a refused call shows as an empty list. In the other
 * direction the host calls event functions stored in that table, in the order PrepareCall,
 * PushPointerArg for each argument, then Call. A failed call leaves its text in the machine's last
 * error and must not disturb the stack below it.
 */
#include "LuaTestSupport.h"

#include "lua_host/CLuaThis.h"

namespace {

using luatest::LuaFixture;
using luatest::RecordingScript;

// Compared as a whole, so the message must come without a file and line in front.
const char kCallbackError[] = "LuaCallback -> Failed to call the class function";

TEST_F(LuaFixture, TableHoldsTheObjectAndItsMethods) {
    // AddMethod numbers methods from 1 in the order they are added; 0 is the key of the object
    // itself.
    EXPECT_EQ(script->echoIndex, 1);
    EXPECT_EQ(script->sumIndex, 2);
    lua_rawgeti(L(), LUA_REGISTRYINDEX, script->GetTableRef());
    lua_rawgeti(L(), -1, 0);
    // The stored address is that of the CLuaScript part, so the pointer is cast to that type
    // before the comparison.
    EXPECT_EQ(lua_touserdata(L(), -1), static_cast<CLuaScript*>(script.get()));
    lua_getfield(L(), -2, "Echo");
    EXPECT_TRUE(lua_iscfunction(L(), -1));
    lua_settop(L(), 0);
}

TEST_F(LuaFixture, ColonFormDispatchesWithTheScriptsArguments) {
    // The colon form passes the table first, but the method sees only what follows: 'a' and 5 at
    // positions 1 and 2. Sum likewise reads 2 and 3 and returns 5.
    ASSERT_TRUE(Run("methods", "this:Echo('a', 5)\nresult = this:Sum(2, 3)\n"));
    EXPECT_EQ(script->calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(script->arguments, (std::vector<std::string>{"a", "5"}));
    lua_getfield(L(), LUA_GLOBALSINDEX, "result");
    EXPECT_EQ(lua_tonumber(L(), -1), 5);
    lua_pop(L(), 1);
}

struct BadCall {
    const char* name;
    const char* text;
};

class LuaBadMethodCalls : public LuaFixture, public testing::WithParamInterface<BadCall> {};

TEST_P(LuaBadMethodCalls, RaiseTheCallbackErrorAndCallNothing) {
    const int top = lua_gettop(L());
    EXPECT_FALSE(Run(GetParam().name, GetParam().text));
    EXPECT_EQ(LastError(), kCallbackError);
    EXPECT_TRUE(script->calls.empty());
    EXPECT_EQ(lua_gettop(L()), top);
}

// In "dot" and "none" the first argument is a string or absent instead of the table. "copied"
// passes a table without key 0, "cleared" removes that key, and "forged" puts a table where the
// address belongs.
INSTANTIATE_TEST_SUITE_P(Cases, LuaBadMethodCalls,
                         testing::Values(BadCall{"dot", "this.Echo('a')\n"}, BadCall{"none", "this.Echo()\n"},
                                         BadCall{"copied", "local t = {Echo = this.Echo}\nt:Echo()\n"},
                                         BadCall{"cleared", "this[0] = nil\nthis:Echo()\n"},
                                         BadCall{"forged", "this[0] = this\nthis:Echo()\n"}));

// The value put in key 0 is a pointer, as the real one is, but it points to an int. Checking the
// value's type would let it through; the call must be refused because no script object has that
// address.
TEST_F(LuaFixture, ForeignPointerInKeyZeroIsRefused) {
    int device = 0;
    ASSERT_TRUE(Run("forge", "function this.Forge(self, dev)\n self[0] = dev\n self:Echo('x')\nend\n"));
    ASSERT_TRUE(script->PrepareCall("Forge"));
    script->PushPointerArg(&device);
    EXPECT_FALSE(script->Call());
    EXPECT_EQ(LastError(), kCallbackError);
    EXPECT_TRUE(script->calls.empty());
}

// The global "kept" keeps the table alive after its object is gone. The later scripts go straight
// to RunScriptFile because Run needs the fixture's script, which no longer exists.
TEST_F(LuaFixture, DestroyedObjectsTableRefusesCalls) {
    ASSERT_TRUE(Run("keep", "kept = this\nkeptKey = this[0]\n"));
    script.reset();
    folder.File("Scripts/late.lua", "kept:Echo('late')\n");
    EXPECT_FALSE(machine.RunScriptFile("Scripts\\late.lua"));
    EXPECT_EQ(LastError(), kCallbackError);
    // Even with the old address put back, the dead object is not reached.
    folder.File("Scripts/later.lua", "kept[0] = keptKey\nkept:Echo('later')\n");
    EXPECT_FALSE(machine.RunScriptFile("Scripts\\later.lua"));
    EXPECT_EQ(LastError(), kCallbackError);
}

TEST_F(LuaFixture, EventFunctionGetsTheTableAndThePointer) {
    int device = 0;
    ASSERT_TRUE(Run("events",
                    "function this.Connected(self, dev)\n"
                    "  sameTable = (self == this)\n  gotDevice = dev\n  self:Echo('hello')\nend\n"));
    const int top = lua_gettop(L());
    ASSERT_TRUE(script->HasFunction("Connected"));
    // PrepareCall supplies the table as the first argument, so the pointer pushed next arrives as
    // the second one, dev.
    ASSERT_TRUE(script->PrepareCall("Connected"));
    script->PushPointerArg(&device);
    EXPECT_TRUE(script->Call());
    EXPECT_EQ(lua_gettop(L()), top);
    lua_getfield(L(), LUA_GLOBALSINDEX, "sameTable");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_getfield(L(), LUA_GLOBALSINDEX, "gotDevice");
    EXPECT_EQ(lua_touserdata(L(), -1), &device);
    lua_pop(L(), 2);
    EXPECT_EQ(script->arguments, (std::vector<std::string>{"hello"}));
}

// Only a function stored in the table itself counts as an event. The global Connected, the table
// and the text do not, and neither does the print function that __index offers for missing names.
// After a refused PrepareCall, pushing and calling must change nothing.
TEST_F(LuaFixture, GlobalFunctionsAndOtherValuesAreNotEvents) {
    ASSERT_TRUE(Run("values", "function Connected() end\nthis.Table = {}\nthis.Text = 'x'\n"
                              "setmetatable(this, {__index = function() return print end})\n"));
    const int top = luatest::LuaFixture::PushSentinels();
    for (const char* name : {"Connected", "Table", "Text", "Missing"}) {
        EXPECT_FALSE(script->HasFunction(name)) << name;
        EXPECT_FALSE(script->PrepareCall(name)) << name;
        script->PushPointerArg(nullptr);
        EXPECT_FALSE(script->Call()) << name;
        ExpectSentinels(top);
    }
    EXPECT_FALSE(script->HasFunction(nullptr));
    EXPECT_FALSE(script->PrepareCall(nullptr));
}

TEST_F(LuaFixture, FailingEventLeavesTheStackAsItWas) {
    ASSERT_TRUE(Run(
        "fails", "calls = 0\nfunction this.Bad(self, dev)\n calls = calls + 1\n error('bad ' .. calls)\nend\n"
                 "function this.Table() error({}) end\nfunction this.Seven() error(7, 0) end\n"));
    const int top = PushSentinels();
    // Many rounds, so that even one value left behind per failure would show against the same top.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(script->PrepareCall("Bad"));
        script->PushPointerArg(nullptr);
        ASSERT_FALSE(script->Call());
        ExpectSentinels(top);
    }
    // The counter inside the message shows that each of the 200 calls ran the function exactly
    // once.
    EXPECT_EQ(LastError(), "Scripts\\fails.lua:4: bad 200");
    ASSERT_TRUE(script->PrepareCall("Seven"));
    EXPECT_FALSE(script->Call());
    EXPECT_EQ(LastError(), "7");
    ASSERT_TRUE(script->PrepareCall("Table"));
    EXPECT_FALSE(script->Call());
    // An error that is a table replaces the earlier "7" with null.
    EXPECT_EQ(machine.GetLastErrorText(), nullptr);
    ExpectSentinels(top);
}

TEST_F(LuaFixture, CallWithoutAPreparedFunctionTouchesNothing) {
    const int top = PushSentinels();
    // With nothing prepared the argument is dropped; were it pushed, it would stay on the stack
    // above the sentinels.
    script->PushPointerArg(nullptr);
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_FALSE(script->Call());
    ExpectSentinels(top);
    // A call already made is not made again.
    ASSERT_TRUE(Run("once", "count = 0\nfunction this.Once() count = count + 1 end\n"));
    ASSERT_TRUE(script->PrepareCall("Once"));
    EXPECT_TRUE(script->Call());
    // A prepared call is used up by Call, so the second one fails and count stays at 1.
    EXPECT_FALSE(script->Call());
    ExpectSentinels(top);
    lua_getfield(L(), LUA_GLOBALSINDEX, "count");
    EXPECT_EQ(lua_tonumber(L(), -1), 1);
    lua_pop(L(), 1);
}

// Lua guarantees a C caller only 20 free stack slots, so 100 arguments arrive only if the host
// asks for more room. The count is 100 because self is not part of the dots.
TEST_F(LuaFixture, ManyArgumentsReachTheFunction) {
    ASSERT_TRUE(Run("many", "function this.Many(self, ...) n = select('#', ...) end\n"));
    const int top = lua_gettop(L());
    ASSERT_TRUE(script->PrepareCall("Many"));
    for (int i = 0; i < 100; ++i)
        script->PushPointerArg(&i);
    EXPECT_TRUE(script->Call());
    EXPECT_EQ(lua_gettop(L()), top);
    lua_getfield(L(), LUA_GLOBALSINDEX, "n");
    EXPECT_EQ(lua_tonumber(L(), -1), 100);
    lua_pop(L(), 1);
}

TEST(LuaScriptOnNoMachine, DoesNothing) {
    CLuaVirtualMachine machine;
    RecordingScript script(machine);
    EXPECT_EQ(script.echoIndex, -1);
    EXPECT_EQ(script.GetTableRef(), 0);
    EXPECT_FALSE(script.HasFunction("Echo"));
    // Without a state PrepareCall still answers true; it is Call that reports that nothing ran.
    EXPECT_TRUE(script.PrepareCall("Echo"));
    script.PushPointerArg(nullptr);
    EXPECT_FALSE(script.Call());
}

// References are numbered afresh in each state, so the old object's number may equal the current
// one's. If the old object released its reference in the new state, it could free the current
// object's table; the checks after the reset show that this table still holds its object.
TEST(LuaScriptOnReplacedState, LeavesTheNewStateAlone) {
    CLuaVirtualMachine machine;
    ASSERT_TRUE(machine.OpenState());
    auto old = std::make_unique<RecordingScript>(machine);
    ASSERT_TRUE(machine.OpenState());
    RecordingScript current(machine);
    EXPECT_EQ(old->AddMethod("Late"), -1);
    EXPECT_FALSE(old->HasFunction("Echo"));
    old.reset();
    lua_rawgeti(machine.GetState(), LUA_REGISTRYINDEX, current.GetTableRef());
    lua_rawgeti(machine.GetState(), -1, 0);
    EXPECT_EQ(lua_touserdata(machine.GetState(), -1), static_cast<CLuaScript*>(&current));
    lua_settop(machine.GetState(), 0);
}

} // namespace
