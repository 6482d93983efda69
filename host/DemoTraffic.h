#pragma once

#include "host/HostLog.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

// The demo's two ends: once a second a line goes into COM11 (the far end of the demo's virtual
// pair) and a TCP client of the demo's TcpServer sends a line back; what each end receives is logged.
class DemoTraffic {
public:
    explicit DemoTraffic(HostLog& log) : m_log(log) {}
    ~DemoTraffic() { Stop(); }
    void Start();
    void Stop();

private:
    void Run();
    HostLog& m_log;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace host
