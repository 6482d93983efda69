// What a fake port was given, collected with a deadline.
#pragma once

#include "support/Wait.h"

#include <fw/ports.h>

#include <string>

namespace fwtest {

// Takes what is written to the fake port until at least `size` bytes came or the deadline passed.
inline std::string TakeFakeOutput(fw::FakePort& fake, size_t size,
                                  std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    std::string out;
    WaitUntil(
        [&] {
            const std::vector<uint8_t> taken = fake.TakeOutput();
            out.append(taken.begin(), taken.end());
            return out.size() >= size;
        },
        deadline);
    return out;
}

} // namespace fwtest
