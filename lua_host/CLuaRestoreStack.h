#pragma once

#include "lua_host/Lua.h"

class CLuaVirtualMachine;

// Puts the machine's stack top back where it was when the guard was made.
class CLuaRestoreStack {
public:
    explicit CLuaRestoreStack(CLuaVirtualMachine& machine);
    virtual ~CLuaRestoreStack();

private:
    CLuaRestoreStack(const CLuaRestoreStack&) = delete;
    CLuaRestoreStack& operator=(const CLuaRestoreStack&) = delete;

    lua_State* m_state;
    int m_top;
    CLuaVirtualMachine* m_machine;
    unsigned m_generation;
};
