// Kernel objects behind HANDLEs, and the waitable base that events and threads share.
#pragma once

#include "kernel/handle_table.h"
#include "win/kernel.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace fw {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Called once when the last handle is closed: wake whoever is blocked on the object.
    virtual void OnClose() {}
    // Waitable objects answer WaitForSingleObject; others fail the wait.
    virtual bool IsWaitable() const { return false; }
    // Waits up to the time-out; true when signalled (an auto-reset event is consumed).
    virtual bool Wait(DWORD /*milliseconds*/) { return false; }
};

// A signal with manual or automatic reset.
class Waitable : public KernelObject {
public:
    explicit Waitable(bool manualReset, bool initial) : manualReset_(manualReset), signaled_(initial) {}
    bool IsWaitable() const override { return true; }
    bool Wait(DWORD milliseconds) override;
    void Signal();
    void Reset();
    bool IsSignaled() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool manualReset_;
    bool signaled_;
};

HandleTable<KernelObject>& KernelTable();
HANDLE InsertKernelObject(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindKernelObject(HANDLE handle);
std::shared_ptr<KernelObject> RemoveKernelObject(HANDLE handle);
template <class T> std::shared_ptr<T> FindKernel(HANDLE handle) {
    return KernelTable().FindAs<T>(reinterpret_cast<uint64_t>(handle));
}

} // namespace fw
