// Sleep, ticks and the runtime's 64-bit time.
#include "fw/clock.h"
#include "kernel/coarse_clock.h"
#include "kernel/pause_hook.h"
#include "win/kernel.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<FW_TICK_SOURCE> gTickSource{nullptr};
std::atomic<fw::PauseHook> gPauseHook{nullptr};

ULONGLONG RealTicks() {
    using namespace std::chrono;
    return static_cast<ULONGLONG>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

void fw_SetTickSource(FW_TICK_SOURCE source) {
    gTickSource.store(source);
}

void fw::SetPauseHook(PauseHook hook) {
    gPauseHook.store(hook);
}

namespace {
// When the calling thread last woke from a pause, in coarse microseconds. Initial-exec: the library is
// loaded with the program, and a dynamic TLS lookup on every pause would cost more than the yield it
// saves.
__attribute__((tls_model("initial-exec"))) thread_local long long tWokeUs = 0;
} // namespace

void Sleep(DWORD milliseconds) {
    if (milliseconds != 0) {
        fw::PauseHook hook = gPauseHook.load(std::memory_order_relaxed);
        if (!hook || !hook(milliseconds))
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        tWokeUs = fw::CoarseMicroseconds();
        return;
    }
    // A thread that woke from a pause within the last scheduler tick holds a fresh time slice: it has
    // no remainder to give up, and a yield would only cost a trip through the scheduler.
    if (fw::CoarseMicroseconds() - tWokeUs >= 4000)
        std::this_thread::yield();
}

DWORD GetTickCount() {
    if (FW_TICK_SOURCE source = gTickSource.load())
        return source();
    return static_cast<DWORD>(RealTicks());
}

ULONGLONG GetTickCount64() {
    return RealTicks();
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    long long product = static_cast<long long>(number) * numerator;
    // Rounds half away from zero, as Windows does.
    long long half = (denominator < 0 ? -denominator : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long magnitude = (product < 0 ? -product : product) + half;
    long long quotient = magnitude / (denominator < 0 ? -denominator : denominator);
    long long result = negative ? -quotient : quotient;
    if (result > 0x7FFFFFFF || result < -0x7FFFFFFFLL - 1)
        return -1;
    return static_cast<int>(result);
}
