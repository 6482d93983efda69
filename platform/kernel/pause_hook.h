// A layer above the kernel may take over some of Sleep's pauses: one that knows what a thread waits
// for can wait for that instead of the clock. The kernel itself knows nothing of what is waited for.
#pragma once

#include "win/types.h"

namespace fw {

// Takes a pause of at least `milliseconds` and returns true, or returns false at once, leaving the
// pause to the kernel.
using PauseHook = bool (*)(DWORD milliseconds);

// Installs the hook, or removes it with null. Set as the library loads, before any thread pauses.
void SetPauseHook(PauseHook hook);

} // namespace fw
