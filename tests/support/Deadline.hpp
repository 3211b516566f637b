// SPDX-License-Identifier: MIT
#pragma once

// Deadlines of the end-to-end tests: how long a wait may still take, and
// polling until something holds.

#include <chrono>
#include <functional>

namespace testing_support {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`; 0 once it has passed.
int remainingMs(Clock::time_point deadline);

// Polls `done` until it holds or `limit` passed; gives whether it held.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

} // namespace testing_support
