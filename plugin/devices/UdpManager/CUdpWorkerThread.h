#pragma once

#include <windows.h>

// One worker thread of a UDP device: started with _beginthreadex, joined by its owner.
class CUdpWorkerThread {
public:
    typedef unsigned(__stdcall* ThreadFunction)(void*);

    CUdpWorkerThread() = default;
    CUdpWorkerThread(const CUdpWorkerThread&) = delete;
    CUdpWorkerThread& operator=(const CUdpWorkerThread&) = delete;
    ~CUdpWorkerThread() { Join(); }

    bool IsStarted() const { return m_thread != nullptr; }
    // Started and not yet ended.
    bool IsRunning() const { return m_thread && WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT; }
    // False when no thread was made.
    bool Start(ThreadFunction function, void* argument);
    // Waits for the thread's end and releases its handle; harmless when none runs.
    void Join();

private:
    HANDLE m_thread = nullptr;
};
