#pragma once

#include "lua_host/Lua.h"

// Runs a native step on a Lua state in protected mode, so that a Lua error raised inside it (no
// memory, a metamethod, a finalizer run by the collector) comes back as false instead of reaching the
// panic function. The step sees its own stack frame; values it leaves there are dropped. A step
// keeps no C++ object with a destructor alive across a Lua call that may raise an error.
// On an error, onError runs with the error value on top of the stack, before it is dropped.
template <class Step, class OnError> bool LuaRunProtected(lua_State* state, Step& step, OnError&& onError) {
    lua_CFunction trampoline = [](lua_State* inner) -> int {
        (*static_cast<Step*>(lua_touserdata(inner, 1)))(inner);
        return 0;
    };
    if (lua_cpcall(state, trampoline, &step) == 0)
        return true;
    onError();
    lua_pop(state, 1);
    return false;
}

template <class Step> bool LuaRunProtected(lua_State* state, Step& step) {
    return LuaRunProtected(state, step, [] {});
}

// Makes room for pushes of our own outside protected mode: the stack is grown inside a protected
// step, so the check that follows never has to allocate.
bool LuaReserveStack(lua_State* state, int slots);
