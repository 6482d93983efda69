// What the host's end-to-end tests share: the binary, configuration files and pseudo-terminals.
#pragma once

#include "support/PortNumbers.h"
#include "support/Subprocess.h"
#include "support/Wait.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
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

// `run` on the configuration that `makeConfig` writes, with the ports it takes afresh each time, until
// the host starts its devices without finding a port taken meanwhile by another program: the host
// once it prints "host running" (or fails otherwise), and the configuration's path, for the caller
// to remove.
inline std::unique_ptr<fwtest::Subprocess> RunWithFreshPorts(const std::function<std::string()>& makeConfig,
                                                             std::string* path) {
    std::unique_ptr<fwtest::Subprocess> host;
    for (int attempt = 1;; ++attempt) {
        *path = WriteConfig(makeConfig());
        host = std::make_unique<fwtest::Subprocess>(std::vector<std::string>{Host(), "run", *path});
        fwtest::WaitUntil([&] {
            const std::string& output = host->Output();
            return output.find("host running") != std::string::npos ||
                   output.find("did not start") != std::string::npos;
        });
        if (attempt == fwtest::kPortTries ||
            host->Output().find("address already in use") == std::string::npos)
            return host;
        host->Wait();
        std::remove(path->c_str());
    }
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
