// The Lua 5.1 programming interface, with C linkage.
#pragma once

#include <lua.hpp>
