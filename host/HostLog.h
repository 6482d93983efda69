#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace host {

// The host's log: one line per call, from any thread.
class HostLog {
public:
    explicit HostLog(std::FILE* out = stdout) : m_out(out) {}
    void SetVerbose(bool verbose) { m_verbose = verbose; }
    // Level 1 error, 2 success, 3 trace (shown only when verbose).
    void Write(int level, const char* text);
    // Lines of the host's own.
    void Info(const std::string& text);

private:
    std::FILE* m_out;
    bool m_verbose = false;
    std::mutex m_mutex;
};

} // namespace host
