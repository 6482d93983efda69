/*
 * Swaps the global "this" by way of a registry reference that holds the old value until the
 * destructor. Nested guards must end in reverse order, or an outer table comes back.
 */
#include "lua_host/CLuaThis.h"

#include "lua_host/CLuaVirtualMachine.h"
#include "lua_host/LuaProtected.h"

CLuaThis::CLuaThis(CLuaVirtualMachine& machine, int tableRef)
    : m_savedRef(0), m_machine(&machine), m_generation(machine.GetGeneration()) {
    if (!machine.IsReady() || !machine.GetState())
        return;
    int saved = 0;
    auto point = [&saved, tableRef](lua_State* inner) {
        lua_getfield(inner, LUA_GLOBALSINDEX, "this");
        // luaL_ref gives the negative LUA_REFNIL for nil, so the destructor's test skips the
        // restore.
        saved = luaL_ref(inner, LUA_REGISTRYINDEX);
        lua_rawgeti(inner, LUA_REGISTRYINDEX, tableRef);
        lua_setfield(inner, LUA_GLOBALSINDEX, "this");
    };
    LuaRunProtected(machine.GetState(), point);
    m_savedRef = saved;
}

CLuaThis::~CLuaThis() {
    if (m_savedRef <= 0 || !m_machine->IsReady() || m_machine->GetGeneration() != m_generation)
        return;
    const int saved = m_savedRef;
    auto restore = [saved](lua_State* inner) {
        lua_rawgeti(inner, LUA_REGISTRYINDEX, saved);
        // Freed once the value is on the stack, and before the assignment, which may raise an
        // error.
        luaL_unref(inner, LUA_REGISTRYINDEX, saved);
        lua_setfield(inner, LUA_GLOBALSINDEX, "this");
    };
    LuaRunProtected(m_machine->GetState(), restore);
}
