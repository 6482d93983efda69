#include "lua_host/LuaProtected.h"

bool LuaReserveStack(lua_State* state, int slots) {
    // The step's own frame sits above ours; a margin covers it.
    int granted = 0;
    auto grow = [&granted, slots](lua_State* inner) {
        granted = lua_checkstack(inner, slots + LUA_MINSTACK);
    };
    return LuaRunProtected(state, grow) && granted && lua_checkstack(state, slots);
}
