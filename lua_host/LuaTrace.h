#pragma once

#include "lua_host/Lua.h"

// The scripts' global "trace": prints the message with the caller's source and line on standard output.
int LuaTrace(lua_State* state);
