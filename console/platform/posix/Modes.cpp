// SPDX-License-Identifier: MIT
#include "console/platform/posix/Modes.hpp"

#include "console/input/Key.hpp"
#include "console/platform/Platform.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace console::platform {

namespace {

// The modes as found, and as the game sets them; `modesTaken` tells which of
// the two the terminal has now.
termios foundModes{};
termios gameModes{};
bool modesGuardedNow = false;
volatile std::sig_atomic_t modesTaken = 0;
// Set when the game went on and found itself in the background, where the
// terminal's keys are the shell's; cleared once it has its modes again.
bool inBackground = false;

termios modesForTheGame(termios modes, bool controlling) {
    // Keys reach the program one by one and unechoed; Ctrl-C stays the break,
    // and Ctrl-Z and Ctrl-\ are keys like others. A terminal that is not the
    // game's controlling terminal would send SIGINT to no one of the game's:
    // there Ctrl-C comes as a key, which the line editor makes the break.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN | ISIG);
    if (controlling) {
        modes.c_lflag |= ISIG;
    }
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // Lines end in CR LF already: the terminal adds no CR of its own.
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    modes.c_cc[VINTR] = controlByte('C');
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    return modes;
}

bool inForeground() {
    return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// False when `fd`, a descriptor of the kind in `mode`, can never be read: it
// is open for writing only, or, not being a file, a pipe, a socket or a
// device, it has no read (an epoll descriptor, a directory opened for its
// path alone), which a read of no bytes tells without taking any.
bool canBeRead(int fd, mode_t mode) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) {
        return false;
    }
    if (S_ISREG(mode) || S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode)) {
        return true;
    }
    char none = 0;
    return ::read(fd, &none, 0) == 0 || errno == EINTR || errno == EAGAIN;
}

} // namespace

posix::Input posix::input() {
    static const Input kind = [] {
        struct stat status {};
        if (::fstat(STDIN_FILENO, &status) != 0) {
            return Input::other;
        }
        const bool terminal =
            S_ISCHR(status.st_mode) && ::tcgetattr(STDIN_FILENO, &foundModes) == 0;
        if (!canBeRead(STDIN_FILENO, status.st_mode)) {
            return Input::unreadable;
        }
        if (terminal) {
            return Input::terminal;
        }
        return S_ISREG(status.st_mode) ? Input::file : Input::other;
    }();
    return kind;
}

bool inputIsTerminal() {
    return posix::input() == posix::Input::terminal;
}

TerminalModes::TerminalModes() {
    if (!inputIsTerminal()) {
        return;
    }
    // Only the controlling terminal has a foreground process group.
    gameModes = modesForTheGame(foundModes, ::tcgetpgrp(STDIN_FILENO) != -1);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &gameModes) != 0) {
        return;
    }
    modesTaken = 1;
    modesGuardedNow = true;
    taken_ = true;
}

TerminalModes::~TerminalModes() {
    restore();
    modesGuardedNow = false;
}

void TerminalModes::restore() {
    if (modesTaken != 0) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &foundModes);
        modesTaken = 0;
    }
}

bool posix::modesGuarded() {
    return modesGuardedNow;
}

bool posix::modesHeld() {
    return modesGuardedNow && modesTaken != 0 && !inBackground;
}

void posix::retakeModes() {
    if (!modesGuardedNow) {
        return;
    }
    // Also when they were never given back: after a stop that cannot be
    // caught, the shell may have put its own modes in place.
    if (!inForeground()) {
        inBackground = true;
    } else if (::tcsetattr(STDIN_FILENO, TCSANOW, &gameModes) == 0) {
        modesTaken = 1;
        inBackground = false;
    }
}

bool posix::awayInTheBackground() {
    if (modesGuardedNow && (modesTaken == 0 || inBackground)) {
        retakeModes();
    }
    return modesGuardedNow && (modesTaken == 0 || inBackground);
}

bool posix::terminalGone() {
    // A terminal that has hung up answers every question with EIO.
    return ::tcgetpgrp(STDIN_FILENO) < 0 && errno == EIO;
}

} // namespace console::platform
