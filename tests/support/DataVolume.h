// Sizes for tests that move large volumes through real sockets, and the memory they may take.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fwtest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

// Sanitizer builds run several times slower and hold freed memory back: they move a quarter of the
// data, and their resident memory says nothing about the code under test.
constexpr size_t ScaledVolume(size_t plain) {
    return kSanitizedBuild ? plain / 4 : plain;
}

// A field of /proc/PID/status ("VmRSS", "VmHWM") in kB, or -1; pid 0 is this process.
inline long ProcessMemoryKb(const char* field, int pid = 0) {
    const std::string path = pid ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return -1;
    char line[256];
    long kb = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof(line), file))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kb = std::strtol(line + length + 1, nullptr, 10);
    std::fclose(file);
    return kb;
}

} // namespace fwtest
