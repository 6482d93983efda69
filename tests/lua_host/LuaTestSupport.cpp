/*
 * Runs script files for the fixture and places marker values on the Lua stack that reveal whether
 * host code touched anything below its own call.
 */
#include "LuaTestSupport.h"

#include "lua_host/CLuaThis.h"

namespace luatest {

bool LuaFixture::Run(const std::string& name, const std::string& text) {
    folder.File("Scripts/" + name + ".lua", text);
    // Has to live until the script has run, so that "this" is the script's table meanwhile.
    CLuaThis self(machine, script->GetTableRef());
    return machine.RunScriptFile(("Scripts\\" + name + ".lua").c_str());
}

int LuaFixture::PushSentinels() const {
    lua_pushnumber(L(), 11);
    lua_pushcfunction(L(), [](lua_State*) -> int {
        ADD_FAILURE() << "a value below the call was called";
        return 0;
    });
    lua_pushstring(L(), "sentinel");
    return lua_gettop(L());
}

// Takes the top that PushSentinels answered; any value left above it fails the first check.
void LuaFixture::ExpectSentinels(int top) const {
    ASSERT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(lua_tonumber(L(), top - 2), 11);
    EXPECT_TRUE(lua_iscfunction(L(), top - 1));
    EXPECT_STREQ(lua_tostring(L(), top), "sentinel");
}

} // namespace luatest
