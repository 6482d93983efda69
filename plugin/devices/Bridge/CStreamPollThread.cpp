/*
 * Runs a polling thread and ends it in an orderly way. Start raises m_running, Run clears it as it
 * ends, and Stop waits for that and then for the thread itself. The thread must not call Stop, as
 * it would wait for its own end.
 */
#include "plugin/devices/Bridge/CStreamPollThread.h"

#include "plugin/PluginHost.h"
#include "plugin/WorkerGuard.h"

#include <process.h>

namespace {
// A closed stream is opened again at most once in this many milliseconds.
const DWORD kReopenInterval = 2000;
} // namespace

bool CStreamPollThread::Start(ThreadFunction function, void* argument, int priority) {
    if (m_thread)
        return false;
    // Both flags are set before the thread exists, since it may enter Run before _beginthreadex
    // returns.
    m_stop = false;
    m_running = true;
    const uintptr_t thread = _beginthreadex(nullptr, 0, function, argument, 0, nullptr);
    if (!thread) {
        m_running = false;
        return false;
    }
    m_thread = reinterpret_cast<HANDLE>(thread);
    if (priority != THREAD_PRIORITY_NORMAL)
        SetThreadPriority(m_thread, priority);
    return true;
}

void CStreamPollThread::Run(std::initializer_list<IDataStream*> streams, const std::string& displayName) {
    // Starting at 0 makes the first pass check at once.
    DWORD lastCheck = 0;
    auto pass = [&] {
        for (IDataStream* stream : streams)
            if (stream)
                stream->Poll();
        const DWORD now = GetTickCount();
        // The unsigned difference survives the wrap of GetTickCount: from 0xFFFFFF00 to 0x00000800
        // is 0x900, or 2304 ms.
        if (now - lastCheck > kReopenInterval && !m_stop) {
            lastCheck = now;
            for (IDataStream* stream : streams)
                if (stream && !stream->IsOpen())
                    stream->Open();
        }
    };
    while (!m_stop) {
        RunGuarded(displayName, pass);
        Sleep(1);
    }
    // Each close has its own guard, so one that throws keeps neither the other streams open nor
    // m_running set.
    for (IDataStream* stream : streams)
        if (stream)
            RunGuarded(displayName, [stream] { stream->Close(); });
    m_running = false;
}

void CStreamPollThread::Stop(DWORD interval) {
    if (!m_thread)
        return;
    m_stop = true;
    while (m_running)
        Sleep(interval);
    // The marker falls shortly before the thread function returns, so the handle is waited for as
    // well.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    m_stop = false;
}
