// SPDX-License-Identifier: MIT
// What the game asks of its process besides the terminal: the end of the
// run, and the time of day that seeds the draw.
#include "console/platform/Platform.hpp"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace console::platform {

void exitWith(int status) {
    std::exit(status);
}

std::uint32_t timeOfDayHundredths() {
    // The time of day in universal time: the local one would cost a read of
    // the time zone database, and any clock that moves serves the seed.
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) == 0) {
        const auto seconds = static_cast<std::uint32_t>(now.tv_sec % 86400);
        return seconds * 100 + static_cast<std::uint32_t>(now.tv_nsec / 10'000'000);
    }
    // No time of day (a 32-bit time_t after 2038 overflows): the time since
    // the system started, the process and where its stack lies still differ
    // from game to game.
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto here = reinterpret_cast<std::uintptr_t>(&now);
    return static_cast<std::uint32_t>(now.tv_nsec) ^
           static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 2654435761U) ^
           static_cast<std::uint32_t>(::getpid()) << 16U ^ static_cast<std::uint32_t>(here >> 4U);
}

} // namespace console::platform
