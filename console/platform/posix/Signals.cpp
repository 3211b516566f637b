// SPDX-License-Identifier: MIT
#include "console/platform/posix/Signals.hpp"

#include "console/platform/Platform.hpp"
#include "console/platform/posix/Modes.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace console::platform {

namespace {

volatile std::sig_atomic_t breakRecorded = 0;
volatile std::sig_atomic_t stopRecorded = 0;
volatile std::sig_atomic_t continueRecorded = 0;
volatile std::sig_atomic_t endingSignal = 0;
volatile std::sig_atomic_t windowChanged = 0;

// The handlers write a byte here, so that a wait that began just before a
// signal came still wakes up for it: [0] is read, [1] written. Opened for
// the first wait; a game that never waits (its input a file) needs none. A
// byte is written only while none waits to be read, so that the pipe never
// fills and neither end needs to be non-blocking; the game starts no other
// program, so neither needs closing on exec.
volatile std::sig_atomic_t wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t wakePending = 0;
bool wakePipeTried = false;

extern "C" void record(int signal) {
    const int savedErrno = errno;
    switch (signal) {
    case SIGINT:
        breakRecorded = 1;
        break;
    case SIGTSTP:
        stopRecorded = 1;
        break;
    case SIGCONT:
        continueRecorded = 1;
        break;
    default:
        endingSignal = signal;
    }
    if (wakePending == 0) {
        wakePending = 1;
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(wakePipe[1], &byte, 1);
    }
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
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

constexpr int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The stack that the fault handler runs on: a fault on a full stack leaves no
// room there. Several times the least that the kernel asks for a signal
// frame; untouched, it costs no memory.
alignas(16) char faultStack[32 * 1024];

void useFaultStack() {
    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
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
    wakePipe[0] = aboveStandard(fds[0]);
    wakePipe[1] = aboveStandard(fds[1]);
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
        handle(SIGTSTP, record);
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
    if (endingSignal != 0) {
        return Event::terminate;
    }
    if (breakRecorded != 0) {
        breakRecorded = 0;
        return Event::breakRequest;
    }
    return Event::none;
}

void terminate() {
    posix::endBySignal(endingSignal);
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
    if (!wakePipeTried) {
        wakePipeTried = true;
        openWakePipe();
    }
    return wakePipe[0];
}

void drainWakes() {
    // A signal that comes from here on writes a byte anew; one that came
    // before is in the pipe, which holds at most two.
    wakePending = 0;
    char bytes[8];
    [[maybe_unused]] const auto got = ::read(wakePipe[0], bytes, sizeof bytes);
}

bool honourJobControl() {
    const bool recorded = stopRecorded != 0 || continueRecorded != 0;
    if (stopRecorded != 0) {
        stopRecorded = 0;
        TerminalModes::restore();
        setDefault(SIGTSTP);
        unblock(SIGTSTP);
        [[maybe_unused]] const int stopped = ::raise(SIGTSTP);
        // Here the game goes on again.
        handle(SIGTSTP, record);
        continueRecorded = 0;
        retakeModes();
    }
    if (continueRecorded != 0) {
        continueRecorded = 0;
        retakeModes();
    }
    return recorded;
}

bool eventRecorded() {
    return endingSignal != 0 || breakRecorded != 0;
}

void forgetFileSizeSignal() {
    if (endingSignal == SIGXFSZ) {
        endingSignal = 0;
    }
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
