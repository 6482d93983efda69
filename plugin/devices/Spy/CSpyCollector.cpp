#include "plugin/devices/Spy/CSpyCollector.h"

#include "plugin/PluginHost.h"
#include "plugin/WorkerGuard.h"

#include <process.h>

#include <chrono>
#include <utility>

namespace {

// How often a collector that was let go looks whether its stream is open again (the Spy's poll
// thread reopens it).
constexpr auto kReopenCheck = std::chrono::milliseconds(20);

} // namespace

bool CSpyCollector::Start(IDataStream* stream, std::string displayName) {
    if (m_thread)
        return false;
    m_stream = stream;
    m_displayName = std::move(displayName);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stop = false;
        m_cut = false;
        m_missing = false;
        m_missed = 0;
        m_backlog.clear();
    }
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadEntry, this, 0, nullptr));
    std::lock_guard<std::mutex> guard(m_mutex);
    m_thread = thread;
    return thread != nullptr;
}

bool CSpyCollector::MissLocked(uint64_t count) {
    m_missed += count;
    if (m_missing)
        return false;
    m_missing = true;
    return true;
}

void CSpyCollector::Take(const unsigned char* data, size_t length) {
    if (!data || length == 0)
        return;
    bool started = false, cut = false;
    uint64_t ended = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_thread || m_stop)
            return;
        if (m_cut || m_backlog.size() + length > m_limit) {
            // What waits would follow a gap: it is missed too, and the collector let go.
            started = MissLocked(length + m_backlog.size());
            m_backlog.clear();
            cut = !m_cut;
            m_cut = true;
        } else {
            if (m_missing) {
                ended = m_missed;
                m_missing = false;
                m_missed = 0;
            }
            m_backlog.insert(m_backlog.end(), data, data + length);
        }
    }
    m_work.notify_one();
    // Outside the lock: a close is short, and the host's log is never waited for with the backlog held.
    if (cut)
        m_stream->Close();
    if (started)
        LogStarted();
    if (ended)
        LogMissed(ended);
}

void CSpyCollector::LogStarted() {
    PluginLog(LOG_ERROR,
              FormatText("[%s] The collector cannot keep up: data is being missed", m_displayName.c_str()));
}

void CSpyCollector::LogMissed(uint64_t missed) {
    PluginLog(LOG_SUCCESS, FormatText("[%s] The collector keeps up again: %llu bytes were missed",
                                      m_displayName.c_str(), static_cast<unsigned long long>(missed)));
}

unsigned __stdcall CSpyCollector::ThreadEntry(void* collector) {
    static_cast<CSpyCollector*>(collector)->Run();
    return 0;
}

void CSpyCollector::Run() {
    std::vector<unsigned char> sending;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_cut) {
            lock.unlock();
            const bool open = m_stream->IsOpen();
            lock.lock();
            if (open)
                m_cut = false;
            else
                m_work.wait_for(lock, kReopenCheck, [this] { return m_stop; });
            continue;
        }
        if (m_backlog.empty()) {
            m_work.wait(lock, [this] { return m_stop || m_cut || !m_backlog.empty(); });
            continue;
        }
        sending.swap(m_backlog);
        m_backlog.clear();
        lock.unlock();
        // Only this thread waits for a collector that is slow to take it.
        int written = 0;
        RunGuarded(m_displayName,
                   [&] { written = m_stream->Write(sending.data(), static_cast<int>(sending.size())); });
        lock.lock();
        if (written == static_cast<int>(sending.size()) || m_stop)
            continue;
        // The stream gave up on the collector: what it did not take is missed, and so is what waits.
        const bool started = MissLocked(sending.size() + m_backlog.size());
        m_backlog.clear();
        m_cut = true;
        if (started) {
            lock.unlock();
            LogStarted();
            lock.lock();
        }
    }
}

void CSpyCollector::Stop() {
    uint64_t missed = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_thread)
            return;
        m_stop = true;
        if (m_missing)
            missed = m_missed;
        m_missing = false;
        m_missed = 0;
    }
    m_work.notify_all();
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_thread = nullptr;
        m_backlog.clear();
    }
    // Missing to the end: the count is told as the Spy stops.
    if (missed)
        LogMissed(missed);
}
