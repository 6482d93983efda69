#include "host/PortPathCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

bool IsTerminalPath(const std::string& path, std::string* why) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        *why = errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *why = "a directory, not a terminal device";
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        *why = "a plain file, not a terminal device";
        return false;
    }
    if (!S_ISCHR(info.st_mode)) {
        *why = "not a terminal device";
        return false;
    }
    // Only an open descriptor tells a terminal from another character device. Non-blocking, so a
    // serial line without carrier does not hold the check up.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    if (!terminal)
        *why = "not a terminal device";
    return terminal;
}

} // namespace host
