#pragma once

#include <windows.h>

#include <string>

// Inside a catch block: logs the exception being handled as an error of the named device. Never
// throws itself.
void LogCurrentException(const std::string& displayName) noexcept;

// Runs work; what it throws (bad_alloc, regex_error, anything) is logged and swallowed, so it never
// ends the process. True when work returned normally.
template <class Work> bool RunGuarded(const std::string& displayName, Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (...) {
        LogCurrentException(displayName);
    }
    return false;
}

// A worker thread's body, run until it returns normally: after an exception the body starts again
// after a pause, so the device keeps running, unless it is being stopped.
template <class Body, class Stopping>
void RunWorker(const std::string& displayName, Body&& body, Stopping&& stopping) noexcept {
    constexpr DWORD kRestartPauseMs = 100;
    while (!RunGuarded(displayName, body) && !stopping())
        Sleep(kRestartPauseMs);
}
