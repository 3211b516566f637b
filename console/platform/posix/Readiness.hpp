// SPDX-License-Identifier: MIT
#pragma once

// The one system call that the POSIX layer sleeps in, built on poll(2), or on
// select(2) where poll does not wait on terminals (macOS): the CMake cache
// variable ZANTIL_WAIT chooses.

namespace console::platform::posix {

enum class Direction { read, write };

// What a sleep in awaitReadiness() ended with.
struct Readiness {
    int result = 0;          // as poll's: > 0 something is ready, 0 the time passed,
                             // < 0 the call failed (errno says why)
    bool descriptor = false; // `fd` is ready, or closed or broken
    bool wake = false;       // the wake-up descriptor is readable
};

// Sleeps until `fd` can be read or written as `direction` says, `wake` can
// be read, or `timeoutMs` passed (-1: no limit). Either descriptor may be
// -1, for none.
Readiness awaitReadiness(int fd, Direction direction, int wake, int timeoutMs);

} // namespace console::platform::posix
