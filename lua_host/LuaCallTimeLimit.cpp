#include "lua_host/LuaCallTimeLimit.h"

#include <atomic>

namespace {
std::atomic<DWORD> gCallTimeLimit{kDefaultLuaCallTimeLimitMs};
} // namespace

DWORD GetLuaCallTimeLimit() {
    return gCallTimeLimit.load();
}

void SetLuaCallTimeLimit(DWORD milliseconds) {
    gCallTimeLimit.store(milliseconds);
}
