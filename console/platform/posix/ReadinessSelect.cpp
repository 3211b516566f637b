// SPDX-License-Identifier: MIT
// The sleep for readiness on select(2), which every POSIX system's terminals
// support (macOS's poll does not).
#include "console/platform/posix/Readiness.hpp"

#include <sys/select.h>

namespace console::platform::posix {

namespace {

// True when `fd` can go in a descriptor set; the standard streams and the
// wake-up pipe always can.
bool fits(int fd) {
    return fd >= 0 && fd < FD_SETSIZE;
}

} // namespace

Readiness awaitReadiness(int fd, Direction direction, int wake, int timeoutMs) {
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    if (fits(fd)) {
        FD_SET(fd, direction == Direction::read ? &readable : &writable);
    }
    if (fits(wake)) {
        FD_SET(wake, &readable);
    }
    timeval limit{timeoutMs / 1000, static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
    const int highest = (fits(fd) && fd > wake ? fd : wake) + 1;
    Readiness readiness;
    readiness.result =
        ::select(highest, &readable, &writable, nullptr, timeoutMs < 0 ? nullptr : &limit);
    if (readiness.result > 0) {
        readiness.descriptor =
            fits(fd) && FD_ISSET(fd, direction == Direction::read ? &readable : &writable);
        readiness.wake = fits(wake) && FD_ISSET(wake, &readable);
    }
    return readiness;
}

} // namespace console::platform::posix
