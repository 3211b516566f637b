// SPDX-License-Identifier: MIT
#include "console/platform/posix/Signals.hpp"

#include "console/platform/Platform.hpp"
#include "console/platform/posix/Extensions.hpp"
#include "console/platform/posix/Modes.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace console::platform {

namespace {

// What the handlers record, in the one type safe to write there. It is long
// on some systems (FreeBSD): a signal's number read back is an int again.
volatile std::sig_atomic_t breakRecorded = 0;
// The signal that asked for a stop: SIGTSTP, or SIGTTIN or SIGTTOU.
volatile std::sig_atomic_t stopRecorded = 0;
volatile std::sig_atomic_t continueRecorded = 0;
// The first signal that ends the run, SIGXFSZ apart; none that comes later
// replaces it.
volatile std::sig_atomic_t endingSignal = 0;
// Set when a SIGXFSZ came before any other ending signal. The one that a
// write over the file-size limit raises is that write's error, which forgets
// it again, and a signal that came after it then ends the run.
volatile std::sig_atomic_t fileSizeFirst = 0;
// Set when the terminal's window changed size, for the echo; no signal to
// end on, and no wake-up: the width is read again between keys.
volatile std::sig_atomic_t windowChanged = 0;

// The signal that ends the run, or 0.
int signalToEndBy() {
    return fileSizeFirst != 0 ? SIGXFSZ : static_cast<int>(endingSignal);
}

// The handlers write a byte here every time, so that a wait that began just
// before a signal came still wakes up for it: [0] is read, [1] written.
// Made before any handler is installed, and never changed after; both ends
// are non-blocking, so that a full pipe (it then wakes the wait already)
// never holds a handler up, and the wait drains it whole. The game starts
// no other program, so neither needs closing on exec.
int wakePipe[2] = {-1, -1};

extern "C" void record(int signal) {
    const int savedErrno = errno;
    switch (signal) {
    case SIGINT:
        breakRecorded = 1;
        break;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
        stopRecorded = signal;
        break;
    case SIGCONT:
        continueRecorded = 1;
        break;
    case SIGXFSZ:
        if (endingSignal == 0) {
            fileSizeFirst = 1;
        }
        break;
    default:
        // Handlers run with every signal blocked: none comes in between.
        if (endingSignal == 0) {
            endingSignal = signal;
        }
    }
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

// A new window size waits for the next key: nothing needs waking for it.
extern "C" void recordWindowChange(int /*signal*/) {
    windowChanged = 1;
}

// A fault cannot wait for the game: the modes go back here, and the signal,
// now at its default action, ends the process at once.
extern "C" void fault(int signal) {
    TerminalModes::restore();
    [[maybe_unused]] const int raised = ::raise(signal);
}

// The signals whose default action ends the process, and which a program
// may catch, apart from the faults.
constexpr int endingSignals[] = {
    SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,  SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#elif defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__) || defined(__APPLE__)
#error "SIGEMT ends the process here, and must be caught (posix/Extensions.hpp)"
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

constexpr int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The stack that the fault handler runs on: a fault on a full stack leaves no
// room there. The larger of 32 KiB and the system's own SIGSTKSZ, which
// some C libraries (glibc from 2.34) tell only at run time: 32 KiB is what
// macOS asks for at the least (its MINSIGSTKSZ), and several times what
// Linux and FreeBSD do. Untouched, it costs no memory.
constexpr std::size_t leastFaultStack = std::size_t{32} * 1024;
alignas(16) char faultStack[leastFaultStack];

void useFaultStack() {
    const auto wanted = std::max<std::size_t>(leastFaultStack, static_cast<std::size_t>(SIGSTKSZ));
    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    if (wanted > sizeof faultStack) {
        // Made once, for the whole run.
        if (void* larger = std::malloc(wanted); larger != nullptr) {
            stack.ss_sp = larger;
            stack.ss_size = wanted;
        }
    }
    ::sigaltstack(&stack, nullptr);
}

// Sets `action` for `signal`, unless the signal was ignored when the game
// started: a parent that ignores a signal (nohup) means it.
void install(int signal, struct sigaction action) {
    sigfillset(&action.sa_mask);
    struct sigaction before {};
    if (::sigaction(signal, &action, &before) == 0 && before.sa_handler == SIG_IGN) {
        ::sigaction(signal, &before, nullptr);
    }
}

// No SA_RESTART: a blocked call returns to honour the signal.
void handle(int signal, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    install(signal, action);
}

void setDefault(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
}

void unblock(int signal) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

// A descriptor above the standard ones: a closed standard stream must stay
// closed, not become the wake-up pipe.
int aboveStandard(int fd) {
    if (fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

void openWakePipe() {
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    for (int end = 0; end < 2; ++end) {
        wakePipe[end] = aboveStandard(fds[end]);
        // A pipe just made has no other status flag to keep.
        ::fcntl(wakePipe[end], F_SETFL, O_NONBLOCK);
    }
}

// A parent may leave signals blocked (the mask outlives exec, as from a
// thread of a Python program): a blocked signal would never arrive, and a
// blocked break would be swallowed with the Ctrl-C. Unlike an ignored signal,
// that asks nothing of the game, which sets a mask of its own: every signal
// unblocked but SIGPIPE, so that a write to a closed pipe is an error
// (EPIPE), not a death.
void setOwnMask() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

} // namespace

void installSignalHandlers(bool terminal) {
    // The pipe before any handler: no signal can come before it is there.
    openWakePipe();
    handle(SIGINT, record);
    // Over its file-size limit a write fails with EFBIG, and the system raises
    // SIGXFSZ in the writer: the write's failure forgets it again (whatever
    // the system tells of its sender), and one sent from elsewhere ends the
    // run as the other signals do.
    handle(SIGXFSZ, record);
    if (terminal) {
        for (const int signal : endingSignals) {
            handle(signal, record);
        }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            handle(signal, record);
        }
#endif
        // A stop asked with kill by any of the three: the modes go back first.
        for (const int signal : stopSignals) {
            handle(signal, record);
        }
        // SIGCONT also cuts short a read that a stop in the background left
        // waiting with the shell's modes.
        handle(SIGCONT, record);
        handle(SIGWINCH, recordWindowChange, SA_RESTART);
        useFaultStack();
        for (const int signal : faults) {
            handle(signal, fault, static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_ONSTACK));
        }
    }
    // Only now: a signal already pending finds its handler.
    setOwnMask();
}

Event takeEvent() {
    if (signalToEndBy() != 0) {
        return Event::terminate;
    }
    if (breakRecorded != 0) {
        breakRecorded = 0;
        return Event::breakRequest;
    }
    return Event::none;
}

void terminate() {
    posix::endBySignal(signalToEndBy());
}

bool takeWindowChange() {
    if (windowChanged == 0) {
        return false;
    }
    windowChanged = 0;
    return true;
}

namespace posix {

int wakeDescriptor() {
    return wakePipe[0];
}

void drainWakes() {
    // Every byte: a signal that comes while this reads writes one more,
    // which this or the next wait finds.
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0 || errno == EINTR) {
    }
}

bool honourJobControl() {
    if (stopRecorded == 0 && continueRecorded == 0) {
        return false;
    }
    // Each cleared only once it was seen: one that comes in between is the
    // same request again.
    if (stopRecorded != 0) {
        const int stop = static_cast<int>(stopRecorded);
        stopRecorded = 0;
        TerminalModes::restore();
        setDefault(stop);
        unblock(stop);
        // Where nothing may stop the game (its process group has no shell
        // to go on with it), the system drops the stop, and it goes on here.
        [[maybe_unused]] const int stopped = ::raise(stop);
        // Here the game goes on again.
        handle(stop, record);
    }
    continueRecorded = 0;
    retakeModes();
    return true;
}

bool eventRecorded() {
    return signalToEndBy() != 0 || breakRecorded != 0;
}

void forgetFileSizeSignal() {
    fileSizeFirst = 0;
}

void endBySignal(int signal) {
    TerminalModes::restore();
    setDefault(signal);
    unblock(signal);
    [[maybe_unused]] const int raised = ::raise(signal);
    // Only if the signal did not end the process after all.
    // cppcheck-suppress unreachableCode
    ::_exit(128 + signal);
}

void endByHangUp() {
    endBySignal(SIGHUP);
}

} // namespace posix

} // namespace console::platform
