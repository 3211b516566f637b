// SPDX-License-Identifier: MIT
#include "console/platform/posix/Standing.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace console::platform::posix {

Standing standing() {
    const int savedErrno = errno;
    const pid_t group = ::tcgetpgrp(STDIN_FILENO);
    Standing now = Standing::foreground;
    if (group < 0) {
        // A terminal that is not the caller's controlling one has no
        // foreground to tell (ENOTTY); one that has hung up answers EIO
        // (Linux, macOS) or ENXIO (FreeBSD).
        now = errno == ENOTTY ? Standing::uncontrolled : Standing::gone;
    } else if (group != ::getpgrp()) {
        now = Standing::background;
    }
    errno = savedErrno;
    return now;
}

bool ownsTerminal() {
    const Standing now = standing();
    return now == Standing::foreground || now == Standing::uncontrolled;
}

bool readModes(termios& modes) {
    while (ownsTerminal()) {
        if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
    return false;
}

bool setModes(const termios& modes) {
    // Asked before every try: a stop between two tries may have left the
    // game in the background.
    while (ownsTerminal()) {
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
    return false;
}

bool setModesOverOwn(const termios& left, const termios& modes) {
    termios now{};
    // Reading the modes never stops a job, from the background either.
    while (::tcgetattr(STDIN_FILENO, &now) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    if (!sameModes(now, left)) {
        return false;
    }
    // With SIGTTOU held off, a job in the background may set the modes.
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &before);
    int result = 0;
    do {
        result = ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    } while (result != 0 && errno == EINTR);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return result == 0;
}

void flushInput() {
    while (ownsTerminal() && ::tcflush(STDIN_FILENO, TCIFLUSH) != 0 && errno == EINTR) {
    }
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

} // namespace console::platform::posix
