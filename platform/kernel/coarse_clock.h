// The coarse monotonic clock, for checks made on every pause: reading it costs no system call.
#pragma once

#include <time.h>

namespace fw {

inline long long CoarseMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

} // namespace fw
