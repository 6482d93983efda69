// Waiting in tests: poll a condition until it holds or a deadline passes; never a bare sleep.
#pragma once

#include <chrono>
#include <thread>

namespace fwtest {

template <class Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace fwtest
