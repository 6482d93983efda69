#pragma once

#include "common/IDataStream.h"

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Carries what a Spy is told to its stream on a thread of its own, so that the watched device never
// waits for the collector. A collector that lets the bounded backlog fill, or that the stream gives
// up on, misses data: it is let go at once, so what it got has no gap, and what comes until the stream
// takes data again is dropped and counted. One line tells when a collector starts missing data, one
// when it keeps up again, with the count missed.
class CSpyCollector {
public:
    explicit CSpyCollector(size_t backlogLimit = kBacklogLimit) : m_limit(backlogLimit) {}
    ~CSpyCollector() { Stop(); }
    CSpyCollector(const CSpyCollector&) = delete;
    CSpyCollector& operator=(const CSpyCollector&) = delete;

    // Starts the thread that writes to the stream; false when no thread was made.
    bool Start(IDataStream* stream, std::string displayName);
    // From the watched device's threads: queued at once, or missed.
    void Take(const unsigned char* data, size_t length);
    // Ends the thread (a write under way ends once the owner closed the stream) and drops what waits.
    void Stop();

    static constexpr size_t kBacklogLimit = 1024 * 1024;

private:
    static unsigned __stdcall ThreadEntry(void* collector);
    void Run();
    // Under the lock: `count` bytes did not reach the collector. True when this starts the missing.
    bool MissLocked(uint64_t count);
    void LogStarted();
    void LogMissed(uint64_t missed);

    const size_t m_limit;
    IDataStream* m_stream = nullptr;
    std::string m_displayName;
    HANDLE m_thread = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::vector<unsigned char> m_backlog;
    bool m_stop = false;
    // The collector was let go: nothing is queued until the stream is open again.
    bool m_cut = false;
    bool m_missing = false;
    uint64_t m_missed = 0;
};
