#pragma once

#include <windows.h>

namespace LumicUtilities {

// Thread-safe reference count; the Release that brings the count to zero or below deletes the object.
class IRefCountedMultiThread {
public:
    IRefCountedMultiThread() : m_refCount(0) {}
    virtual ~IRefCountedMultiThread() {}
    virtual void AddRef() { InterlockedIncrement(&m_refCount); }
    virtual void Release() {
        if (InterlockedDecrement(&m_refCount) <= 0)
            delete this;
    }

private:
    IRefCountedMultiThread(const IRefCountedMultiThread&) = delete;
    IRefCountedMultiThread& operator=(const IRefCountedMultiThread&) = delete;
    volatile LONG m_refCount;
};

} // namespace LumicUtilities
