// SPDX-License-Identifier: MIT
// Preloaded into the program under test (LD_PRELOAD): the clock of the time
// of day fails, as it does for a program with a 32-bit time_t after 2038;
// every other clock is the C library's.

#include <cerrno>
#include <ctime>
#include <dlfcn.h>

namespace {

// The name that the C library gives clock_gettime where time_t is 64-bit on
// a 32-bit system: the program's calls go there.
#ifdef __USE_TIME_BITS64
constexpr const char* clockName = "__clock_gettime64";
#else
constexpr const char* clockName = "clock_gettime";
#endif

using ClockGetTime = int (*)(clockid_t, timespec*);

} // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int clock_gettime(clockid_t clock, timespec* now) noexcept {
    if (clock == CLOCK_REALTIME) {
        errno = EOVERFLOW;
        return -1;
    }
    static const auto real = reinterpret_cast<ClockGetTime>(::dlsym(RTLD_NEXT, clockName));
    return real != nullptr ? real(clock, now) : -1;
}
