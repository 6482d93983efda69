// Native operations run while scripts may have made Lua raise errors anywhere (metamethods on the
// globals, finalizers that fail): none of them may reach the panic function, which ends the process.
#include "LuaTestSupport.h"

#include "lua_host/CLuaThis.h"

#include <string>

namespace {

using luatest::LuaFixture;

TEST_F(LuaFixture, FailingFinalizersDuringNativeCallsAreContained) {
    ASSERT_TRUE(Run("finalizers",
                    "finalized = 0\n"
                    "for i = 1, 50 do\n"
                    "  local p = newproxy(true)\n"
                    "  getmetatable(p).__gc = function() finalized = finalized + 1 error('gc') end\n"
                    "end\n"
                    "function this.Ev() end\n"));
    const int top = PushSentinels();
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "f" + std::to_string(i);
        script->HasFunction(name.c_str());
        EXPECT_FALSE(script->PrepareCall(name.c_str()));
    }
    ExpectSentinels(top);
    // No script ran meanwhile: the finalizers failed inside the native operations.
    lua_getfield(L(), LUA_GLOBALSINDEX, "finalized");
    EXPECT_GT(lua_tonumber(L(), -1), 0);
    lua_pop(L(), 1);
    EXPECT_TRUE(script->HasFunction("Ev"));
    ASSERT_TRUE(script->PrepareCall("Ev"));
    EXPECT_TRUE(script->Call());
    ExpectSentinels(top);
}

TEST_F(LuaFixture, StrictGlobalsDoNotBreakTheThisGuard) {
    ASSERT_TRUE(Run("strict",
                    "setmetatable(_G, {__index = function(t, k) error('undeclared ' .. k) end,\n"
                    "                   __newindex = function(t, k) error('assign ' .. k) end})\n"));
    const int top = lua_gettop(L());
    {
        CLuaThis self(machine, script->GetTableRef());
        EXPECT_EQ(lua_gettop(L()), top);
    }
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(script->AddMethod("Later"), 3);
}

TEST_F(LuaFixture, MethodsAddedOnAGuardedTableReportFailure) {
    ASSERT_TRUE(Run("guarded", "setmetatable(this, {__newindex = function() error('read only') end})\n"));
    const int top = lua_gettop(L());
    EXPECT_EQ(script->AddMethod("Blocked"), -1);
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_FALSE(script->HasFunction("Blocked"));
}

} // namespace
