// Threads started with _beginthreadex. The handle is signalled when the thread function returns;
// closing it joins a finished thread and lets a running one go on by itself (no forced ends).
#include "kernel/kernel_object.h"
#include "process.h"

#include <atomic>
#include <pthread.h>
#include <thread>

namespace {

std::atomic<DWORD> gNextThreadId{1};
thread_local DWORD tThreadId = 0;

class Thread : public fw::Waitable {
public:
    Thread() : fw::Waitable(true, false) {}
    ~Thread() override {
        if (thread_.joinable())
            thread_.detach();
    }
    void OnClose() override {
        std::lock_guard<std::mutex> guard(joinMutex_);
        if (!thread_.joinable())
            return;
        if (IsSignaled() && thread_.get_id() != std::this_thread::get_id())
            thread_.join();
        else
            thread_.detach();
    }
    std::thread thread_;
    std::mutex joinMutex_;
    std::atomic<DWORD> exitCode_{STILL_ACTIVE};
    std::atomic<int> priority_{THREAD_PRIORITY_NORMAL};
    DWORD id_ = 0;
};

} // namespace

uintptr_t _beginthreadex(void*, unsigned, unsigned(__stdcall* start)(void*), void* arg, unsigned,
                         unsigned* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto thread = std::make_shared<Thread>();
    thread->id_ = gNextThreadId.fetch_add(1);
    HANDLE handle = fw::InsertKernelObject(thread);
    if (threadId)
        *threadId = thread->id_;
    std::lock_guard<std::mutex> guard(thread->joinMutex_);
    try {
        thread->thread_ = std::thread([thread, start, arg] {
            tThreadId = thread->id_;
            unsigned code = start(arg);
            thread->exitCode_.store(code);
            thread->Signal();
        });
    } catch (const std::system_error&) {
        fw::RemoveKernelObject(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return reinterpret_cast<uintptr_t>(handle);
}

void _endthreadex(unsigned) {
    // Threads end by returning from their function; a forced end would skip the owner's end marker.
    std::terminate();
}

DWORD GetCurrentThreadId() {
    if (tThreadId == 0)
        tThreadId = gNextThreadId.fetch_add(1);
    return tThreadId;
}

HANDLE GetCurrentThread() {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    if (handle == GetCurrentThread())
        return TRUE;
    auto thread = fw::FindKernel<Thread>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Priorities are kept for the asking; ordinary users cannot raise Linux thread priorities.
    thread->priority_.store(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    auto thread = fw::FindKernel<Thread>(handle);
    return thread ? thread->priority_.load() : THREAD_PRIORITY_NORMAL;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    auto thread = fw::FindKernel<Thread>(handle);
    if (!thread || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = thread->exitCode_.load();
    return TRUE;
}
