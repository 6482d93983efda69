// What the host's end-to-end tests share: the binary, configuration files and pseudo-terminals.
#pragma once

#include "support/Subprocess.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace hosttest {

inline std::string Host() {
    return fwtest::BinDir() + "/ferrowind-host";
}

// A temporary file holding the text; the caller removes it.
inline std::string WriteConfig(const std::string& text) {
    char path[] = "/tmp/fw-host-config-XXXXXX";
    int fd = mkstemp(path);
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        path[0] = '\0';
    ::close(fd);
    return path;
}

// The far end of a pseudo-terminal; its slave is a terminal a port line may name.
class Pty {
public:
    Pty() : m_master(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_path = ::ptsname(m_master);
    }
    ~Pty() {
        if (m_master >= 0)
            ::close(m_master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const std::string& Path() const { return m_path; }

private:
    int m_master;
    std::string m_path;
};

} // namespace hosttest
