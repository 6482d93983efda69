// Critical sections and events.
#include "kernel/kernel_object.h"

#include <mutex>
#include <new>

namespace {
// The mutex lives inside the caller's structure, so InitializeCriticalSection must have run before
// any other call on it.
std::recursive_mutex& MutexOf(LPCRITICAL_SECTION cs) {
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(cs->opaque));
}
// Stops the build if the mutex would not fit the space that the public structure sets aside.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    // Recursive, because a thread may enter a section it already holds; it must leave as many
    // times as it entered.
    new (cs->opaque) std::recursive_mutex();
}
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    MutexOf(cs).~recursive_mutex();
}
void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    MutexOf(cs).lock();
}
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return MutexOf(cs).try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    MutexOf(cs).unlock();
}

// The name is ignored, so two calls with the same name make two separate events.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    return fw::InsertKernelObject(
        std::make_shared<fw::Waitable>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    auto waitable = fw::FindKernel<fw::Waitable>(event);
    if (!waitable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    waitable->Signal();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto waitable = fw::FindKernel<fw::Waitable>(event);
    if (!waitable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    waitable->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // The reference keeps the object alive through the wait, even if its handle is closed
    // meanwhile.
    auto object = fw::FindKernelObject(handle);
    if (!object || !object->IsWaitable()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    // Polled: the system waits on few objects and rarely; a shared condition is not worth it here.
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD signaled = 0;
        for (DWORD i = 0; i < count; ++i) {
            // Looked up again on each pass, so a handle closed during the wait makes it fail.
            auto object = fw::FindKernelObject(handles[i]);
            if (!object || !object->IsWaitable()) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            if (object->Wait(0)) {
                // Returning at the first hit gives the lowest signalled index and leaves later
                // auto-reset events unconsumed.
                if (!waitAll)
                    return WAIT_OBJECT_0 + i;
                ++signaled;
            }
        }
        if (waitAll && signaled == count)
            return WAIT_OBJECT_0;
        // Checked after a full pass, so a time-out of 0 still tests the handles once.
        if (milliseconds != INFINITE && GetTickCount64() - start >= milliseconds)
            return WAIT_TIMEOUT;
        Sleep(1);
    }
}
