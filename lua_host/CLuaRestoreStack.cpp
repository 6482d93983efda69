/*
 * The guard notes the stack top when made; -1, which no real top can be, marks a machine that was
 * not ready, and the destructor then does nothing.
 */
#include "lua_host/CLuaRestoreStack.h"

#include "lua_host/CLuaVirtualMachine.h"

CLuaRestoreStack::CLuaRestoreStack(CLuaVirtualMachine& machine)
    : m_state(machine.GetState()), m_top(-1), m_machine(&machine), m_generation(machine.GetGeneration()) {
    if (machine.IsReady() && m_state)
        m_top = lua_gettop(m_state);
}

CLuaRestoreStack::~CLuaRestoreStack() {
    // A state replaced meanwhile is not ours to touch.
    if (m_top >= 0 && m_machine->IsReady() && m_machine->GetGeneration() == m_generation)
        lua_settop(m_state, m_top);
}
