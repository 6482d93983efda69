#pragma once

#include "utilities/ILockable.h"

namespace LumicUtilities {

// Holds an ILockable's lock for the life of a block, whichever way the block is left.
class CScopeLock {
public:
    explicit CScopeLock(ILockable& lockable) : m_lockable(&lockable) { m_lockable->Lock(); }
    explicit CScopeLock(ILockable* lockable) : m_lockable(lockable) { m_lockable->Lock(); }
    ~CScopeLock() { m_lockable->Unlock(); }

private:
    CScopeLock(const CScopeLock&) = delete;
    CScopeLock& operator=(const CScopeLock&) = delete;
    ILockable* m_lockable;
};

} // namespace LumicUtilities
