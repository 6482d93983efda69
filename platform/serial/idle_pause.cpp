// The idle reader's pause, taken over from the kernel's Sleep as the library loads.
#include "serial/idle_pause.h"

#include "kernel/coarse_clock.h"
#include "kernel/pause_hook.h"
#include "serial/serial_port.h"

#include <chrono>
#include <thread>
#include <utility>

namespace fw::serial {

namespace {

// The port whose queue this thread last found empty, when nothing else was asked of a port since. A
// handle, not a reference: a port closed meanwhile is simply not found.
__attribute__((tls_model("initial-exec"))) thread_local HANDLE tEmptyLook = nullptr;
// When this thread last asked a port for its modem lines, in coarse microseconds. A thread that
// watches the lines between its looks keeps its short pauses, so it sees a line change as soon as it
// did.
constexpr long long kLineWatchUs = 1000000;
__attribute__((tls_model("initial-exec"))) thread_local long long tLinesAskedUs = -kLineWatchUs;

// A pause of `milliseconds`; false, with no time spent, when it is not one that follows an empty look.
bool PauseAfterEmptyLook(DWORD milliseconds) {
    HANDLE handle = std::exchange(tEmptyLook, nullptr);
    if (!handle || milliseconds >= kIdlePauseMs || fw::CoarseMicroseconds() - tLinesAskedUs < kLineWatchUs)
        return false;
    auto port = FindKernel<SerialPort>(handle);
    if (!port)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto shortest = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (milliseconds <= kLookPauseMs)
        port->WaitWhileIdle(static_cast<int>(kIdlePauseMs));
    else
        port->WaitForInput(static_cast<int>(kIdlePauseMs));
    // Input that was already there, or came at once, still leaves the whole pause asked for.
    std::this_thread::sleep_until(shortest);
    return true;
}

__attribute__((constructor)) void InstallIdlePause() {
    SetPauseHook(&PauseAfterEmptyLook);
}

} // namespace

void NoteEmptyLook(HANDLE port) {
    tEmptyLook = port;
}

void ForgetEmptyLook() {
    tEmptyLook = nullptr;
}

void NoteLinesAsked() {
    tLinesAskedUs = fw::CoarseMicroseconds();
}

} // namespace fw::serial
