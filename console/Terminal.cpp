/*
 * Switches the terminal to unechoed input key by key, turns signals into a recorded number, and
 * moves bytes in and out through raw descriptors. The signal handler stores the number and writes
 * a byte to a pipe that waitForInput() polls beside standard input, so a signal wakes a sleeping
 * wait. installSignalHandlers() has to run first for that; without the pipe, only standard input
 * is polled. The saved modes and the signal are kept in file-level state, so restore() and
 * pendingSignal() need no object.
 */
#include "console/Terminal.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console::terminal {

namespace {

// Set only by the handler and not cleared here, so once a signal has come every wait returns at
// once; a later signal replaces the number.
volatile std::sig_atomic_t recordedSignal = 0;
int wakeRead = -1;
int wakeWrite = -1;

termios savedModes{};
volatile std::sig_atomic_t modesTaken = 0;

extern "C" void recordSignal(int signal) {
    // The handler may run between a failed call and the test of its errno, and write() can change
    // errno.
    const int savedErrno = errno;
    recordedSignal = signal;
    if (wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto ignored = ::write(wakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

// A descriptor above the standard three, so that a closed standard input or
// output is never mistaken for one of ours.
int aboveStandard(int fd) {
    // Takes the lowest free descriptor from 3 up, closed on exec; gives -1 when the duplication
    // fails.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

} // namespace

TerminalModes::TerminalModes() {
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) != 0) {
        return;
    }
    savedModes = modes;
    // Keys reach the program one by one and unechoed; Ctrl-C stays the break.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= ISIG;
    // With ICRNL off, Enter arrives as CR and stays distinct from a typed LF; with IXON off,
    // Ctrl-S and Ctrl-Q arrive as keys.
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // Lines end in CR LF already: the terminal adds no CR of its own.
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    // A read waits for at least one byte, with no timer.
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    modes.c_cc[VINTR] = 0x03;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) {
        return;
    }
    // Set only once the modes are saved and changed, so restore() never applies an empty
    // savedModes.
    modesTaken = 1;
    taken_ = true;
}

TerminalModes::~TerminalModes() {
    restore();
}

void TerminalModes::restore() {
    if (modesTaken != 0) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
        modesTaken = 0;
    }
}

void installSignalHandlers() {
    int fds[2];
    if (::pipe(fds) == 0) {
        wakeRead = aboveStandard(fds[0]);
        wakeWrite = aboveStandard(fds[1]);
        // Neither end may block: the handler must not hang on a full pipe, and the draining loop
        // in waitForInput() ends only when a read fails on the empty one.
        for (const int fd : {wakeRead, wakeWrite}) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked read returns to honour the signal
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int pendingSignal() {
    return recordedSignal;
}

// Restores the default action and unblocks the signal before sending it, so that the parent sees a
// death by that signal. The exit is a fallback, with status 130 for SIGINT (2).
void dieBySignal(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

Wait waitForInput(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    for (;;) {
        if (recordedSignal != 0) {
            return Wait::signal;
        }
        // When the pipe is left out, fds[1].revents keeps its initial 0 and the test below stays
        // false.
        const int ready = ::poll(fds, wakeRead >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            // Goes back to the check of recordedSignal, since the interruption may come from a
            // signal that recordSignal() does not handle.
            continue;
        }
        if (ready == 0) {
            return Wait::timeout;
        }
        if (fds[1].revents != 0) {
            char drain[16];
            // The bytes carry no information, so they are all thrown away. Input that is ready at
            // the same time stays unread for a later wait.
            while (::read(wakeRead, drain, sizeof drain) > 0) {
            }
            return Wait::signal;
        }
        // Data, end of input, a hang-up, an error or a closed descriptor: each is
        // something that the next read reports.
        return Wait::input;
    }
}

std::ptrdiff_t readInput(char* into, std::size_t room, bool& interrupted) {
    interrupted = false;
    const auto count = ::read(STDIN_FILENO, into, room);
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The flag is what tells this 0 from the end of input.
        interrupted = true;
        return 0;
    }
    return count;
}

bool writeOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto count = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (count >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Standard output may be in non-blocking mode; sleeping until it has room avoids a
            // busy loop.
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

void writeEcho(std::string_view bytes) {
    // When output is redirected, the echo goes to the terminal through standard input's
    // descriptor. The choice is made once, at the first call.
    static const int echoFd = ::isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO : STDIN_FILENO;
    while (!bytes.empty()) {
        const auto count = ::write(echoFd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void discardInput() {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
}

} // namespace console::terminal
