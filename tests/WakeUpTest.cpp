// SPDX-License-Identifier: MIT
// The POSIX layer's signals and its one wait, over a sleep that raises a
// signal at a chosen step: a signal that comes at any moment, before the
// first wait, between the last look and the sleep, or after the sleep woke
// and before the wake-ups are drained, ends the wait that follows at once.
// Each case runs in a process of its own, with the handlers installed anew.

#include "console/platform/Platform.hpp"
#include "console/platform/posix/Readiness.hpp"
#include "console/platform/posix/Signals.hpp"
#include "console/platform/posix/Wait.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace console::platform::posix {

namespace {

// Where in a sleep the signal is raised.
enum class When { beforeTheSleep, afterTheSleep };

struct Raise {
    int call; // the sleep it is raised in, from 1
    When when;
    int signal;
};

std::vector<Raise> raises;
int sleeps = 0;
// Set when a sleep without a limit ran to the test's: a wake-up was lost.
bool sleptToTheLimit = false;

// The longest a sleep of a test lasts: a wake-up that is lost shows as a
// timeout after it, not as a test that hangs.
constexpr int longestSleepMs = 2000;

// Raises `signal` in the process of the case, which ends when it cannot.
void raiseNow(int signal) {
    if (::raise(signal) != 0) {
        ::_exit(5);
    }
}

void raiseAt(When when) {
    for (const Raise& step : raises) {
        if (step.call == sleeps && step.when == when) {
            raiseNow(step.signal);
        }
    }
}

} // namespace

// The sleep, on poll(2) as the layer's own, with the signals of the case
// raised around it.
Readiness awaitReadiness(int fd, Direction direction, int wake, int timeoutMs) {
    ++sleeps;
    raiseAt(When::beforeTheSleep);
    std::array<pollfd, 2> fds{
        {{fd, static_cast<short>(direction == Direction::read ? POLLIN : POLLOUT), 0},
         {wake, POLLIN, 0}}};
    const int limit = timeoutMs < 0 || timeoutMs > longestSleepMs ? longestSleepMs : timeoutMs;
    Readiness readiness;
    readiness.result = ::poll(fds.data(), fds.size(), limit);
    readiness.descriptor = readiness.result > 0 && fds[0].revents != 0;
    readiness.wake = readiness.result > 0 && fds[1].revents != 0;
    sleptToTheLimit = sleptToTheLimit || (readiness.result == 0 && limit != timeoutMs);
    const int savedErrno = errno;
    raiseAt(When::afterTheSleep);
    errno = savedErrno;
    return readiness;
}

namespace {

struct Case {
    const char* name;
    // Raised once the handlers are in, before any wait.
    std::vector<int> early;
    std::vector<Raise> raises;
};

// Waits as the game waits for a key, with nothing to read, until an event
// ends the wait: exits 0 when the ending signal or the break ended it at
// once, 1 when a sleep had to time out first.
void waitUntilTheEvent(const Case& c) {
    installSignalHandlers(true);
    raises = c.raises;
    for (const int signal : c.early) {
        raiseNow(signal);
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ::_exit(2);
    }
    for (int wait = 0; wait < 4; ++wait) {
        switch (waitFor(pipeEnds[0], Direction::read, -1)) {
        case Wait::event:
            ::_exit(sleptToTheLimit ? 1 : takeEvent() == Event::none ? 3 : 0);
        case Wait::resumed:
            continue;
        default:
            ::_exit(1);
        }
    }
    ::_exit(4);
}

TEST(WakeUp, NoSignalIsLostWhereverItComes) {
    const Case cases[] = {
        {"an ending signal between the last look and the sleep",
         {},
         {{1, When::beforeTheSleep, SIGTERM}}},
        {"a break between the last look and the sleep", {}, {{1, When::beforeTheSleep, SIGINT}}},
        {"a going on before the first wait, then an ending signal before the sleep",
         {SIGCONT},
         {{1, When::beforeTheSleep, SIGTERM}}},
        {"two goings on before the first wait, then an ending signal",
         {SIGCONT, SIGCONT},
         {{1, When::beforeTheSleep, SIGTERM}}},
        {"a going on that woke the sleep, another before the drain, then an ending signal",
         {},
         {{1, When::beforeTheSleep, SIGCONT},
          {1, When::afterTheSleep, SIGCONT},
          {2, When::beforeTheSleep, SIGTERM}}},
        {"an ending signal after the sleep woke for a going on",
         {},
         {{1, When::beforeTheSleep, SIGCONT}, {1, When::afterTheSleep, SIGTERM}}},
        {"a going on in each of two sleeps, then an ending signal",
         {},
         {{1, When::beforeTheSleep, SIGCONT},
          {2, When::beforeTheSleep, SIGCONT},
          {3, When::beforeTheSleep, SIGHUP}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(waitUntilTheEvent(c), ::testing::ExitedWithCode(0), "");
    }
}

// The wake-up descriptor holds one byte for each signal recorded since the
// last drain, and none once a wait has drained it.
void countWakeUps() {
    installSignalHandlers(true);
    const int wake = wakeDescriptor();
    for (int i = 0; i < 3; ++i) {
        raiseNow(SIGCONT);
    }
    char bytes[16];
    if (::read(wake, bytes, sizeof bytes) != 3) {
        ::_exit(1);
    }
    for (int i = 0; i < 100; ++i) {
        raiseNow(SIGCONT);
    }
    if (waitFor(-1, Direction::read, 0) != Wait::resumed ||
        waitFor(-1, Direction::read, 0) != Wait::timeout) {
        ::_exit(2);
    }
    ::_exit(::read(wake, bytes, sizeof bytes) < 0 && errno == EAGAIN ? 0 : 3);
}

TEST(WakeUp, EverySignalWritesAWakeUpAndAWaitDrainsThemAll) {
    EXPECT_EXIT(countWakeUps(), ::testing::ExitedWithCode(0), "");
}

// Raises `signals` in turn, forgets the file-size signal as a write over
// the limit does, then ends the run by the signal recorded.
void endAfter(const std::vector<int>& signals, bool failedWrite) {
    installSignalHandlers(true);
    for (const int signal : signals) {
        raiseNow(signal);
    }
    if (failedWrite) {
        forgetFileSizeSignal();
    }
    if (takeEvent() != Event::terminate) {
        ::_exit(1);
    }
    terminate();
}

TEST(WakeUp, TheFirstEndingSignalWins) {
    using ::testing::KilledBySignal;
    // Pending together when the write fails, or coming in either order.
    EXPECT_EXIT(endAfter({SIGTERM, SIGXFSZ}, true), KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(endAfter({SIGXFSZ, SIGTERM}, true), KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(endAfter({SIGTERM, SIGCONT, SIGHUP, SIGXFSZ}, false), KilledBySignal(SIGTERM), "");
    // One sent from elsewhere, with no write that failed.
    EXPECT_EXIT(endAfter({SIGXFSZ, SIGTERM}, false), KilledBySignal(SIGXFSZ), "");
    EXPECT_EXIT(endAfter({SIGHUP, SIGTERM}, false), KilledBySignal(SIGHUP), "");
}

} // namespace

} // namespace console::platform::posix
