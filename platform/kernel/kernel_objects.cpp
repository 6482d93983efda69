/*
 * Maps HANDLE values to shared kernel objects through one process-wide table and supplies the
 * blocking signal that waitable objects build on. Lookups hand out shared references, so an object
 * outlives a call that uses it even if its handle is closed meanwhile. Closing takes the object
 * out of the table first and only then lets it react.
 */
#include "kernel/kernel_object.h"

namespace fw {

HandleTable<KernelObject>& KernelTable() {
    static HandleTable<KernelObject>& table = Immortal<HandleTable<KernelObject>>(kKernelTag);
    return table;
}

HANDLE InsertKernelObject(std::shared_ptr<KernelObject> object) {
    return reinterpret_cast<HANDLE>(KernelTable().Insert(std::move(object)));
}

std::shared_ptr<KernelObject> FindKernelObject(HANDLE handle) {
    return KernelTable().Find(reinterpret_cast<uint64_t>(handle));
}

std::shared_ptr<KernelObject> RemoveKernelObject(HANDLE handle) {
    return KernelTable().Remove(reinterpret_cast<uint64_t>(handle));
}

bool Waitable::Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return signaled_; };
    if (milliseconds == INFINITE)
        changed_.wait(lock, ready);
    else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
        return false;
    // Cleared under the lock that saw it set, so one Signal lets a single waiter through; with
    // manual reset it stays set until Reset.
    if (!manualReset_)
        signaled_ = false;
    return true;
}

void Waitable::Signal() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        signaled_ = true;
    }
    // The flag is already stored, so a waiter that arrives after this notification still gets
    // through.
    if (manualReset_)
        changed_.notify_all();
    else
        changed_.notify_one();
}

void Waitable::Reset() {
    std::lock_guard<std::mutex> guard(mutex_);
    signaled_ = false;
}

bool Waitable::IsSignaled() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return signaled_;
}

} // namespace fw

using namespace fw;

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> object = RemoveKernelObject(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->OnClose();
    return TRUE;
}
