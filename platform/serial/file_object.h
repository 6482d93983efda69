// Kernel objects that ReadFile and WriteFile reach: a common base, so other file kinds can join later.
#pragma once

#include "kernel/kernel_object.h"

namespace fw {

class FileObject : public KernelObject {
public:
    // Synchronous transfers; the caller completes an OVERLAPPED from the result.
    virtual BOOL Read(void* buffer, DWORD length, DWORD& done) = 0;
    virtual BOOL Write(const void* data, DWORD length, DWORD& done) = 0;
};

// Completes an OVERLAPPED: Internal holds the error (ERROR_IO_PENDING while pending), InternalHigh the
// count. The event is read first: once Internal is stored, the owner may free the structure.
inline void CompleteOverlapped(OVERLAPPED* overlapped, DWORD error, DWORD transferred) {
    HANDLE event = overlapped->hEvent;
    __atomic_store_n(&overlapped->InternalHigh, transferred, __ATOMIC_RELAXED);
    __atomic_store_n(&overlapped->Internal, error, __ATOMIC_RELEASE);
    if (event)
        SetEvent(event);
}

} // namespace fw
