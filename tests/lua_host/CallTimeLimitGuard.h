// A shorter limit for script calls while the guard lives, so tests need not wait the real one out.
#pragma once

#include "lua_host/LuaCallTimeLimit.h"

namespace luatest {

class CallTimeLimitGuard {
public:
    explicit CallTimeLimitGuard(DWORD milliseconds) : m_before(GetLuaCallTimeLimit()) {
        SetLuaCallTimeLimit(milliseconds);
    }
    ~CallTimeLimitGuard() { SetLuaCallTimeLimit(m_before); }
    CallTimeLimitGuard(const CallTimeLimitGuard&) = delete;
    CallTimeLimitGuard& operator=(const CallTimeLimitGuard&) = delete;

private:
    DWORD m_before;
};

} // namespace luatest
