// SPDX-License-Identifier: MIT
#include "console/Platform.hpp"
#include "console/posix/Posix.hpp"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace console::platform {

namespace {

volatile std::sig_atomic_t breakRecorded = 0;
volatile std::sig_atomic_t stopRecorded = 0;
volatile std::sig_atomic_t continueRecorded = 0;
volatile std::sig_atomic_t endingSignal = 0;

sigset_t startMask;
sigset_t recorded;

extern "C" void record(int signal) {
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
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP,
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

// Sets the handler of `signal`, unless it was ignored when the game started:
// a parent that ignores a signal (nohup) means it.
void handle(int signal, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = flags; // no SA_RESTART: a blocked call returns to honour it
    struct sigaction before {};
    if (::sigaction(signal, &action, &before) == 0 && before.sa_handler == SIG_IGN) {
        ::sigaction(signal, &before, nullptr);
    }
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

} // namespace

void installSignalHandlers(bool terminal) {
    sigemptyset(&recorded);
    sigaddset(&recorded, SIGINT);
    handle(SIGINT, record);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    if (terminal) {
        for (const int signal : endingSignals) {
            sigaddset(&recorded, signal);
            handle(signal, record);
        }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            sigaddset(&recorded, signal);
            handle(signal, record);
        }
#endif
        sigaddset(&recorded, SIGTSTP);
        handle(SIGTSTP, record);
        // SIGCONT stays unblocked, so that it also cuts short a read that a
        // stop in the background left waiting with the shell's modes.
        handle(SIGCONT, record);
        for (const int signal : faults) {
            handle(signal, fault, static_cast<int>(SA_RESETHAND | SA_NODEFER));
        }
    }
    // Recorded signals arrive only while the game waits (posix::waitReadable).
    ::sigprocmask(SIG_BLOCK, &recorded, &startMask);
}

Event takeEvent() {
    if (endingSignal != 0) {
        return Event::terminate;
    }
    if (breakRecorded != 0) {
        breakRecorded = 0;
        return Event::breakRequest;
    }
    if (stopRecorded != 0) {
        stopRecorded = 0;
        return Event::suspend;
    }
    if (continueRecorded != 0) {
        continueRecorded = 0;
        return Event::resume;
    }
    return Event::none;
}

void suspend() {
    TerminalModes::restore();
    setDefault(SIGTSTP);
    unblock(SIGTSTP);
    [[maybe_unused]] const int stopped = ::raise(SIGTSTP);
    // Here the game goes on again.
    ::sigprocmask(SIG_BLOCK, &recorded, nullptr);
    handle(SIGTSTP, record);
    continueRecorded = 0;
    posix::retakeModes();
}

void resume() {
    posix::retakeModes();
}

void terminate() {
    posix::dieBy(endingSignal);
}

namespace posix {

const sigset_t& waitMask() {
    return startMask;
}

bool eventRecorded() {
    return endingSignal != 0 || breakRecorded != 0 || stopRecorded != 0 || continueRecorded != 0;
}

void dieBy(int signal) {
    TerminalModes::restore();
    setDefault(signal);
    unblock(signal);
    [[maybe_unused]] const int raised = ::raise(signal);
    // Only if the signal did not end the process after all.
    // cppcheck-suppress unreachableCode
    ::_exit(128 + signal);
}

void hangUp() {
    dieBy(SIGHUP);
}

} // namespace posix

} // namespace console::platform
