#include "host/HostLog.h"

#include <cstring>

namespace host {

void HostLog::Write(int level, const char* text) {
    const char* tag = level == 1 ? "error" : level == 2 ? "ok" : "trace";
    if (level == 3 && !m_verbose)
        return;
    if (!text)
        text = "";
    // A text is one line: an embedded line break would forge a second log line.
    std::string line = std::string(tag) + " " + text;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line += '\n';
    std::lock_guard<std::mutex> guard(m_mutex);
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fflush(m_out);
}

void HostLog::Info(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::fprintf(m_out, "host %s\n", text.c_str());
    std::fflush(m_out);
}

} // namespace host
