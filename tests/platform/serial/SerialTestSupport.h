// Helpers of the serial-layer tests: unique port names, a pseudo-terminal, opening by name.
#pragma once

#include <fw/ports.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace serialtest {

// Names unique within the process (ports are process-wide).
inline std::string UniqueName(const char* prefix = "TST") {
    static std::atomic<int> next{1};
    return std::string(prefix) + std::to_string(getpid() % 1000) + "X" + std::to_string(next++);
}

inline HANDLE OpenPort(const std::string& name, DWORD flags = 0) {
    return CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       flags, nullptr);
}

// A pseudo-terminal whose slave is mapped to a fresh port name; the test holds the master.
struct Pty {
    int master = -1;
    std::string slavePath;
    std::string name;

    Pty() {
        int slave = -1;
        char path[128] = {};
        if (openpty(&master, &slave, path, nullptr, nullptr) != 0)
            return;
        slavePath = path;
        ::close(slave); // the port opens it itself
        name = UniqueName("PTY");
        fw_MapPort(name.c_str(), slavePath.c_str());
    }
    ~Pty() {
        CloseMaster();
        fw_RemovePort(name.c_str());
    }
    void CloseMaster() {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    bool ok() const { return master >= 0; }
};

inline void SetTimeouts(HANDLE port, DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
    SetCommTimeouts(port, &t);
}

inline DWORD Queued(HANDLE port) {
    COMSTAT status{};
    DWORD errors = 0;
    return ClearCommError(port, &errors, &status) ? status.cbInQue : MAXDWORD;
}

} // namespace serialtest
