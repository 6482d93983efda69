#include "host/PortPathCheck.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace host {

namespace {

constexpr long kDevptsMagic = 0x1cd1;

// Told from the file system alone: opening a serial adapter would raise and drop its DTR and RTS.
// The kernel files a terminal's node under the tty class; pseudo-terminal slaves have no sysfs
// entry, and are known by the devpts file system they live on.
bool IsTerminalDevice(const std::string& path, dev_t device) {
    const std::string link =
        "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/subsystem";
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
    if (n > 0) {
        const std::string subsystem(target, static_cast<size_t>(n));
        return subsystem.size() >= 4 && subsystem.compare(subsystem.size() - 4, 4, "/tty") == 0;
    }
    struct statfs fileSystem {};
    return ::statfs(path.c_str(), &fileSystem) == 0 && fileSystem.f_type == kDevptsMagic;
}

} // namespace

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
    if (!S_ISCHR(info.st_mode) || !IsTerminalDevice(path, info.st_rdev)) {
        *why = "not a terminal device";
        return false;
    }
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        *why = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace host
