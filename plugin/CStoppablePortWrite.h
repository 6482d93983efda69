#pragma once

#include "utilities/CCommPort.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>

// A device thread's writes to a serial port, made so that Stop can end one that never finishes by
// itself (a far end that does not read, a stopped handshake, write time-outs 0): the handle of a
// write under way is kept, and closing that handle makes the write fail at once.
class CStoppablePortWrite {
public:
    // One WriteFile of the bytes to the port's handle, under the port's write lock, which also keeps a
    // reopen of the port away meanwhile. True when every byte went.
    bool Write(CCommPort& port, const void* data, DWORD count);
    // Closes the handle of a write still under way; nothing when none is.
    void Wake();

private:
    std::atomic<HANDLE> m_writing{nullptr};
};

// Waits, checking every interval, until `running` answers false; writes that are still under way a
// second after the wait began (and every second after that) are woken.
void WaitWakingWrites(const std::function<bool()>& running,
                      std::initializer_list<CStoppablePortWrite*> writes, DWORD intervalMs);
