/*
 * Checks the two scope guards used around Lua code: CLuaThis, which makes a script's table the
 * global "this", and CLuaRestoreStack, which puts the stack top back. The guards sit in inner
 * blocks, so their destructors have run before the final checks.
 */
#include "LuaTestSupport.h"

#include "lua_host/CLuaRestoreStack.h"
#include "lua_host/CLuaThis.h"

namespace {

using luatest::LuaFixture;

// Compares identity without metamethods and pops both values, so the stack is left as it was.
bool ThisIsTable(lua_State* L, int tableRef) {
    lua_getfield(L, LUA_GLOBALSINDEX, "this");
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

// A guard that found nil does not put nil back: the table remains the global after the block.
TEST_F(LuaFixture, ThisStaysSetWhenItWasNil) {
    const int top = lua_gettop(L());
    { CLuaThis self(machine, script->GetTableRef()); }
    EXPECT_TRUE(ThisIsTable(L(), script->GetTableRef()));
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(LuaFixture, ThisComesBackWhenItHeldAValue) {
    lua_pushstring(L(), "before");
    lua_setfield(L(), LUA_GLOBALSINDEX, "this");
    const int top = lua_gettop(L());
    {
        CLuaThis self(machine, script->GetTableRef());
        EXPECT_TRUE(ThisIsTable(L(), script->GetTableRef()));
        EXPECT_EQ(lua_gettop(L()), top);
    }
    EXPECT_EQ(lua_gettop(L()), top);
    lua_getfield(L(), LUA_GLOBALSINDEX, "this");
    EXPECT_STREQ(lua_tostring(L(), -1), "before");
    lua_pop(L(), 1);
}

// The event receives the table as its first argument, so self[0] is still found although the
// global "this" is now the number 5.
TEST_F(LuaFixture, ScriptThatReplacesThisKeepsItsTableInEvents) {
    ASSERT_TRUE(Run("replace", "function this.Ev(self) sawTable = (self[0] ~= nil) end\nthis = 5\n"));
    ASSERT_TRUE(script->PrepareCall("Ev"));
    EXPECT_TRUE(script->Call());
    lua_getfield(L(), LUA_GLOBALSINDEX, "sawTable");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
}

TEST_F(LuaFixture, RestoreStackPutsTheTopBack) {
    lua_pushnumber(L(), 1);
    {
        CLuaRestoreStack restore(machine);
        for (int i = 0; i < 5; ++i)
            lua_pushnumber(L(), i);
    }
    EXPECT_EQ(lua_gettop(L()), 1);
    // A machine that was never opened has no stack; the guard must do nothing at either end of its
    // life.
    CLuaVirtualMachine idle;
    CLuaRestoreStack nothing(idle);
}

TEST(LuaGuardsOnReplacedState, LeaveTheNewStateAlone) {
    CLuaVirtualMachine machine;
    ASSERT_TRUE(machine.OpenState());
    lua_pushstring(machine.GetState(), "before");
    lua_setfield(machine.GetState(), LUA_GLOBALSINDEX, "this");
    {
        CLuaRestoreStack restore(machine);
        CLuaThis self(machine, LUA_REFNIL);
        lua_pushnumber(machine.GetState(), 1);
        // Both guards were made for the old state. On the way out they must neither cut the new
        // stack back to the old top of 0 nor write "before" into the new globals, so one value
        // stays and "this" is nil.
        ASSERT_TRUE(machine.OpenState());
        lua_pushnumber(machine.GetState(), 2);
    }
    EXPECT_EQ(lua_gettop(machine.GetState()), 1);
    lua_getfield(machine.GetState(), LUA_GLOBALSINDEX, "this");
    EXPECT_TRUE(lua_isnil(machine.GetState(), -1));
}

} // namespace
