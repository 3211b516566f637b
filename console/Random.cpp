// SPDX-License-Identifier: MIT
#include "console/Random.hpp"

#include "console/platform/Platform.hpp"

#include <random>

namespace console {

namespace {

// Park and Miller's minimal standard generator: a state of one word, so that
// seeding and drawing cost next to nothing.
using Engine = std::minstd_rand;

Engine& generator() {
    // Seeded from the clock by seedRandom() before the game draws.
    static Engine engine; // NOLINT(cert-msc32-c,cert-msc51-cpp)
    return engine;
}

} // namespace

void seedRandom() {
    seedRandomWith(platform::timeOfDayHundredths());
}

void seedRandomWith(std::uint32_t seed) {
    // One step of splitmix64 spreads neighbouring seeds, such as the clock
    // readings of games started a hundredth apart, over the whole state space.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    z ^= z >> 31U;
    // The generator's state is 1 .. modulus - 1.
    generator().seed(static_cast<std::uint32_t>(1 + z % (Engine::modulus - 1)));
}

std::uint32_t randomBelow(std::uint32_t n) {
    // Values at or above the largest multiple of n within the generator's
    // range are drawn again, so that every remainder has the same share.
    constexpr std::uint64_t range = std::uint64_t{Engine::max() - Engine::min()} + 1;
    const std::uint64_t limit = range - range % n;
    std::uint64_t value = 0;
    do {
        value = generator()() - Engine::min();
    } while (value >= limit);
    return static_cast<std::uint32_t>(value % n);
}

} // namespace console
