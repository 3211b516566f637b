// SPDX-License-Identifier: MIT
#include "support/Deadline.hpp"

#include <algorithm>
#include <unistd.h>

namespace testing_support {

// Turns a deadline on the steady clock into a wait in whole milliseconds, and polls a condition up
// to a time limit.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<decltype(left.count())>(0, left.count()));
}

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // `done` is asked before the clock, so even a zero limit tests it once.
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        ::usleep(1000);
    }
    return true;
}

} // namespace testing_support
