#pragma once

#include <windows.h>

// How long one call into a script (a file's top level, one event function) may run before it is
// interrupted, for every machine of the process. Long enough for real work at load; tests shorten it.
constexpr DWORD kDefaultLuaCallTimeLimitMs = 10000;

DWORD GetLuaCallTimeLimit();
// Takes effect from the next call on; safe from any thread.
void SetLuaCallTimeLimit(DWORD milliseconds);
