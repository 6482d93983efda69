#pragma once

#include <windows.h>

#include <exception>
#include <string>

// Logs an exception that reached a worker thread or a callback, as the error of the named device.
// Never throws itself.
void LogWorkerException(const std::string& displayName, const char* what) noexcept;

// Runs work; what it throws (bad_alloc, regex_error, anything) is logged and swallowed, so it never
// ends the process. True when work returned normally.
template <class Work> bool RunGuarded(const std::string& displayName, Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        LogWorkerException(displayName, e.what());
    } catch (...) {
        LogWorkerException(displayName, "unknown exception");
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
