// The runtime's thread start. The handle it returns is a kernel handle: wait on it, then close it.
#pragma once

#include "win/kernel.h"

extern "C++" {
FW_API uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(__stdcall* start)(void*), void* arg,
                                unsigned initFlags, unsigned* threadId);
FW_API void _endthreadex(unsigned exitCode);
}
