// Lets tests drive GetTickCount. A null source restores the real clock.
#pragma once

#include "win/types.h"

extern "C++" {
typedef DWORD (*FW_TICK_SOURCE)();
FW_API void fw_SetTickSource(FW_TICK_SOURCE source);
}
