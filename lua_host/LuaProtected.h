#pragma once

#include "lua_host/Lua.h"

class CLuaVirtualMachine;

// Runs a native step on a Lua state in protected mode, so that a Lua error raised inside it (no
// memory, a metamethod, a finalizer run by the collector) comes back as false instead of reaching the
// panic function. The step sees its own stack frame; values it leaves there are dropped. A step
// keeps no C++ object with a destructor alive across a Lua call that may raise an error.
// With an error sink, the error value becomes that machine's last error.
template <class Step>
bool LuaRunProtected(lua_State* state, Step& step, CLuaVirtualMachine* errorSink = nullptr);

void LuaSaveProtectedError(lua_State* state, CLuaVirtualMachine* errorSink);

template <class Step> bool LuaRunProtected(lua_State* state, Step& step, CLuaVirtualMachine* errorSink) {
    lua_CFunction trampoline = [](lua_State* inner) -> int {
        (*static_cast<Step*>(lua_touserdata(inner, 1)))(inner);
        return 0;
    };
    if (lua_cpcall(state, trampoline, &step) == 0)
        return true;
    LuaSaveProtectedError(state, errorSink);
    return false;
}

// Makes room for pushes of our own outside protected mode: the stack is grown inside a protected
// step, so the check that follows never has to allocate.
bool LuaReserveStack(lua_State* state, int slots);
