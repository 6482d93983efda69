// The kernel subset: handles, errors, threads, locks, events, waits, time, memory and module resources.
#pragma once

#include "win/types.h"

// Error codes the system tests.
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_OPEN_FAILED 110L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_OPERATION_ABORTED 995L
#define ERROR_IO_INCOMPLETE 996L
// An overlapped read or write that has started but not finished reports failure with this code. It
// means the transfer is under way, so its buffer and OVERLAPPED must stay alive until it
// completes.
#define ERROR_IO_PENDING 997L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_COUNTER_TIMEOUT 1121L
#define ERROR_DEVICE_NOT_CONNECTED 1167L

// A wait for any one of several handles answers this base plus the index of the handle: the third
// handle gives 0 + 2 = 2.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2

// The exit code reported for a thread still running. A thread that itself exits with 259 looks the
// same, so wait on the handle to be sure.
#define STILL_ACTIVE 259u

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_ICON MAKEINTRESOURCE(3)

// A Windows critical section: re-entrant for the thread that holds it.
typedef struct _CRITICAL_SECTION {
    // Storage only: callers go through the functions below, and must not copy or move it while it
    // is in use.
    alignas(16) unsigned char opaque[64];
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

extern "C++" {
FW_API DWORD GetLastError();
FW_API void SetLastError(DWORD error);

// Closes any kernel handle (event, thread, file, serial port). A closed handle never names anything again.
FW_API BOOL CloseHandle(HANDLE handle);

// Initialize comes before the first enter, and delete after the last leave. As the lock is
// re-entrant, each successful enter needs its own leave before another thread can get in.
FW_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
FW_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
FW_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
FW_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
FW_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);

FW_API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
FW_API BOOL SetEvent(HANDLE event);
FW_API BOOL ResetEvent(HANDLE event);
FW_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
FW_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

FW_API void Sleep(DWORD milliseconds);
// Monotonic milliseconds, wrapping at 32 bits.
FW_API DWORD GetTickCount();
// GetTickCount wraps after about 49.7 days, so compare its values by unsigned subtraction: from
// 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
FW_API ULONGLONG GetTickCount64();

FW_API DWORD GetCurrentThreadId();
FW_API HANDLE GetCurrentThread();
FW_API BOOL SetThreadPriority(HANDLE thread, int priority);
FW_API int GetThreadPriority(HANDLE thread);
FW_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

FW_API int MulDiv(int number, int numerator, int denominator);

FW_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
FW_API HGLOBAL GlobalFree(HGLOBAL memory);
FW_API LPVOID GlobalLock(HGLOBAL memory);
FW_API BOOL GlobalUnlock(HGLOBAL memory);
FW_API SIZE_T GlobalSize(HGLOBAL memory);

// The order is find, load, lock. SizeofResource takes the handle found here, not the loaded one.
FW_API HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
FW_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
FW_API LPVOID LockResource(HGLOBAL resourceData);
FW_API DWORD SizeofResource(HMODULE module, HRSRC resource);
FW_API BOOL FreeResource(HGLOBAL resourceData);
}

// Increment and decrement return the new value, so a count dropping from 1 returns 0 to exactly
// one thread.
inline LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition: adding 5 to 10 leaves 15 and returns 10.
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    // On a mismatch the builtin writes the current value into comparand; on a match comparand
    // already equals the old value. Either way the old value is returned: with 3 expected, a
    // target of 5 stays 5 and returns 5. The false asks for the strong form, since a spurious
    // failure would return comparand unchanged and look like a swap.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

#define FindResource FindResourceA
#define CreateEvent CreateEventA
