#pragma once

#include <windows.h>

namespace LumicUtilities {

// One re-entrant critical section guarding an object's shared state.
class ILockable {
public:
    ILockable() { InitializeCriticalSection(&m_lock); }
    virtual ~ILockable() { DeleteCriticalSection(&m_lock); }
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }

private:
    ILockable(const ILockable&) = delete;
    ILockable& operator=(const ILockable&) = delete;
    CRITICAL_SECTION m_lock;
};

} // namespace LumicUtilities
