// SPDX-License-Identifier: MIT
#include "console/platform/posix/Wait.hpp"

#include "console/platform/posix/Modes.hpp"
#include "console/platform/posix/Signals.hpp"

#include <cerrno>
#include <unistd.h>

namespace console::platform::posix {

namespace {

// How often a game that runs on in the background looks whether it is in the
// foreground again, or its terminal gone.
constexpr int lookAgainMs = 100;

} // namespace

Wait waitFor(int fd, Direction direction, int timeoutMs) {
    // The wake-up first: a signal that comes after the look below wakes the sleep.
    const int wake = wakeDescriptor();
    for (;;) {
        if (honourJobControl()) {
            return Wait::resumed;
        }
        if (eventRecorded()) {
            return Wait::event;
        }
        const Readiness readiness = awaitReadiness(fd, direction, wake, timeoutMs);
        if (readiness.wake) {
            drainWakes();
            continue;
        }
        // A signal that came with the input comes first; after a stop, what
        // was ready may be no longer.
        if (honourJobControl()) {
            return Wait::resumed;
        }
        if (eventRecorded()) {
            return Wait::event;
        }
        if (readiness.result > 0) {
            return Wait::ready;
        }
        if (readiness.result == 0) {
            return Wait::timeout;
        }
        if (errno != EINTR) {
            // A closed or broken descriptor: what is done with it next says so.
            return Wait::ready;
        }
    }
}

Wait waitReadable(int timeoutMs) {
    if (input() == Input::file) {
        honourJobControl();
        return eventRecorded() ? Wait::event : Wait::ready;
    }
    for (;;) {
        const bool away = awayInTheBackground();
        if (away && terminalGone()) {
            endByHangUp();
        }
        const int step =
            away && (timeoutMs < 0 || timeoutMs > lookAgainMs) ? lookAgainMs : timeoutMs;
        const Wait wait = waitFor(away ? -1 : STDIN_FILENO, Direction::read, step);
        if (wait == Wait::resumed) {
            continue;
        }
        if (wait == Wait::timeout && step != timeoutMs) {
            timeoutMs -= timeoutMs > 0 ? step : 0;
            continue;
        }
        return wait;
    }
}

} // namespace console::platform::posix
