// SPDX-License-Identifier: MIT
#include "console/platform/posix/Modes.hpp"

#include "console/input/Key.hpp"
#include "console/platform/Platform.hpp"
#include "console/platform/posix/Standing.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace console::platform {

namespace {

// The modes as found, and as the game sets them; `modesTaken` tells that the
// terminal may have the game's now, so that they must be given back.
termios foundModes{};
termios gameModes{};
bool modesGuardedNow = false;
// Set once the modes found were read: in the foreground, never the modes a
// shell's line editor has while the game waits in the background.
bool foundModesRead = false;
volatile std::sig_atomic_t modesTaken = 0;
// Set while the game runs in the background, where the terminal's keys are
// the shell's; cleared once it owns its terminal and has its modes again.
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
        const bool terminal = S_ISCHR(status.st_mode) && ::isatty(STDIN_FILENO) != 0;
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
    // Started in the background (`zantil &`), the game takes its modes once
    // it reaches the foreground; until then it waits without touching them.
    modesGuardedNow = true;
    posix::retakeModes();
    if (modesTaken == 0 && posix::ownsTerminal()) {
        // In the foreground the terminal refused the modes: it is read as
        // the stream it then is.
        modesGuardedNow = false;
        return;
    }
    taken_ = true;
}

TerminalModes::~TerminalModes() {
    restore();
    modesGuardedNow = false;
}

void TerminalModes::restore() {
    if (modesTaken == 0) {
        return;
    }
    // Done only when it succeeded. From the background the terminal is the
    // shell's, with modes of its own, unless it still has the game's.
    if (posix::setModes(foundModes) || posix::setModesOverOwn(gameModes, foundModes)) {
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
    const Standing now = standing();
    if (now == Standing::background) {
        inBackground = true;
        return;
    }
    termios current{};
    if (now == Standing::gone || !readModes(current)) {
        return;
    }
    // Also when they were never given back: after a stop that cannot be
    // caught, the shell may have put its own modes in place, or the user
    // changed them. Modes that are still the game's tell nothing new (dash
    // puts none back).
    if (!foundModesRead || !sameModes(current, gameModes)) {
        foundModes = current;
        foundModesRead = true;
        gameModes = modesForTheGame(foundModes, now == Standing::foreground);
    }
    if (setModes(gameModes)) {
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
    return standing() == Standing::gone;
}

} // namespace console::platform
