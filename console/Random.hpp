// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace console {

// Seeds the random source from the time of day: hour, minute, second and
// hundredths. Called once, at the start of the game.
void seedRandom();

// Seeds the random source with a fixed value, for a repeatable sequence.
void seedRandomWith(std::uint32_t seed);

// A pseudo-random whole number from 0 to n - 1, each equally likely;
// n must be at least 1.
std::uint32_t randomBelow(std::uint32_t n);

} // namespace console
