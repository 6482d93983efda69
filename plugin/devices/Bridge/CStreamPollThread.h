#pragma once

#include "common/IDataStream.h"

#include <atomic>
#include <initializer_list>
#include <string>
#include <windows.h>

// The one worker thread of a stream device: polls its streams once a pass, opens a closed one again
// at most every two seconds, and closes them when told to stop. Shared by the Bridge and the Spy.
class CStreamPollThread {
public:
    typedef unsigned(__stdcall* ThreadFunction)(void*);

    CStreamPollThread() = default;
    CStreamPollThread(const CStreamPollThread&) = delete;
    CStreamPollThread& operator=(const CStreamPollThread&) = delete;
    // The owner stops the thread before it goes away; this only guards against a forgotten Stop.
    ~CStreamPollThread() { Stop(1); }

    // From Start until Stop.
    bool IsStarted() const { return m_thread != nullptr; }
    // Runs function(argument) on a new thread; the function calls Run. False when no thread was made.
    bool Start(ThreadFunction function, void* argument, int priority = THREAD_PRIORITY_NORMAL);
    // The thread's loop, until Stop asks it to end; closes the streams (null ones skipped) as it ends.
    // What a pass throws is logged under the device's name and the loop goes on.
    void Run(std::initializer_list<IDataStream*> streams, const std::string& displayName);
    // Tells the thread to end after its present pass, opening nothing more.
    void RequestStop() { m_stop = true; }
    // Asks the thread to end, checks its end marker every interval milliseconds, then joins it.
    void Stop(DWORD interval);

private:
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    // The thread's end marker: cleared as the last thing it does.
    std::atomic<bool> m_running{false};
};
