// SPDX-License-Identifier: MIT
#include "console/input/Key.hpp"
#include "console/platform/Platform.hpp"
#include "console/platform/posix/Posix.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace console::platform {

namespace {

// The modes as found, and as the game sets them; `modesTaken` tells which of
// the two the terminal has now.
termios foundModes{};
termios gameModes{};
bool guardExists = false;
volatile std::sig_atomic_t modesTaken = 0;
// Set when the game went on and found itself in the background, where the
// terminal's keys are the shell's; cleared once it has its modes again.
bool inBackground = false;
int echoFd = STDIN_FILENO;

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

// How often a game that runs on in the background looks whether it is in the
// foreground again.
constexpr int lookAgainMs = 100;

bool inForeground() {
    return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// The echo goes where the keys come from: standard input itself when it is
// open for writing, otherwise the terminal device opened anew.
int openEcho() {
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
        return STDIN_FILENO;
    }
    const char* device = ::ttyname(STDIN_FILENO);
    const int fd = ::open(device != nullptr ? device : "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 ? fd : STDIN_FILENO;
}

// Writes all of `bytes` to `fd`, `written` telling how many went. A write
// that takes less than all (a signal came, or a parent left the descriptor
// non-blocking) is followed by a wait until the output can take more: that
// wait honours a stop and a going on, and gives up on a break or an ending
// signal, so that a stalled terminal or a full pipe holds no signal back.
Status writeAll(int fd, std::string_view bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const auto count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
            if (written == bytes.size()) {
                break;
            }
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return Status::failed;
        }
        if (posix::waitFor(fd, POLLOUT, -1) == posix::Wait::event) {
            return Status::interrupted;
        }
    }
    return Status::done;
}

// Writes what `fd` takes of `bytes` without waiting for it.
void writeWhatIsTaken(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        pollfd writable{fd, POLLOUT, 0};
        if (::poll(&writable, 1, 0) <= 0 || (writable.revents & POLLOUT) == 0) {
            return;
        }
        const auto count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno != EINTR) {
            return;
        }
        bytes.remove_prefix(count > 0 ? static_cast<std::size_t>(count) : 0);
    }
}

// What standard input is, found once: a terminal, a regular file, which
// never keeps a read waiting, a descriptor that can never be read (open for
// writing only, or of a kind that has no read), or anything else (a pipe, a
// socket, a device).
enum class Input { terminal, file, unreadable, other };

// A read of no bytes tells, without taking any, whether `fd` can be read at
// all; where a system does not look, it gives 0 and the first real read tells.
bool canBeRead(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) {
        return false;
    }
    char none = 0;
    return ::read(fd, &none, 0) == 0 || errno == EINTR || errno == EAGAIN;
}

Input input() {
    static const Input kind = [] {
        struct stat status {};
        if (::fstat(STDIN_FILENO, &status) != 0) {
            return Input::other;
        }
        const bool terminal =
            S_ISCHR(status.st_mode) && ::tcgetattr(STDIN_FILENO, &foundModes) == 0;
        // A terminal is not read here: from the background that would stop the game.
        if (terminal ? (::fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) == O_WRONLY
                     : !canBeRead(STDIN_FILENO)) {
            return Input::unreadable;
        }
        if (terminal) {
            return Input::terminal;
        }
        return S_ISREG(status.st_mode) ? Input::file : Input::other;
    }();
    return kind;
}

} // namespace

bool inputIsTerminal() {
    return input() == Input::terminal;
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
    guardExists = true;
    taken_ = true;
    echoFd = openEcho();
}

TerminalModes::~TerminalModes() {
    restore();
    guardExists = false;
}

void TerminalModes::restore() {
    if (modesTaken != 0) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &foundModes);
        modesTaken = 0;
    }
}

void posix::retakeModes() {
    if (!guardExists) {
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

posix::Wait posix::waitFor(int fd, short events, int timeoutMs) {
    // The wake-up first: a signal that comes after the look below wakes the poll.
    const int wake = wakeDescriptor();
    for (;;) {
        if (honourJobControl()) {
            return Wait::resumed;
        }
        if (eventRecorded()) {
            return Wait::event;
        }
        std::array<pollfd, 2> fds{{{fd, events, 0}, {wake, POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds[1].fd >= 0 ? 2 : 1, timeoutMs);
        if (ready > 0 && fds[1].revents != 0) {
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
        if (ready > 0) {
            return Wait::ready;
        }
        if (ready == 0) {
            return Wait::timeout;
        }
        if (errno != EINTR) {
            // A closed or broken descriptor: what is done with it next says so.
            return Wait::ready;
        }
    }
}

namespace {

// True while the game runs on in the background without its modes. It has
// given them back, and no signal tells it when it is brought to the
// foreground: `fg` sends none to a job that runs. So it looks whether it is
// there again each time it waits, and ten times a second while it waits.
bool awayInTheBackground() {
    if (guardExists && (modesTaken == 0 || inBackground)) {
        posix::retakeModes();
    }
    return guardExists && (modesTaken == 0 || inBackground);
}

} // namespace

posix::Wait posix::waitReadable(int timeoutMs) {
    if (input() == Input::file) {
        honourJobControl();
        return eventRecorded() ? Wait::event : Wait::ready;
    }
    for (;;) {
        // Meanwhile the keys are the shell's: it does not wait for them, only
        // for a hang-up, which poll reports whatever it is asked.
        const bool away = awayInTheBackground();
        const int step =
            away && (timeoutMs < 0 || timeoutMs > lookAgainMs) ? lookAgainMs : timeoutMs;
        const Wait wait = waitFor(STDIN_FILENO, away ? 0 : POLLIN, step);
        if (wait == Wait::resumed) {
            continue;
        }
        if (wait == Wait::timeout && step != timeoutMs) {
            timeoutMs -= timeoutMs > 0 ? step : 0;
            continue;
        }
        if (wait == Wait::ready && away) {
            hangUp();
        }
        return wait;
    }
}

bool posix::inputCanBeRead() {
    return input() != Input::unreadable;
}

Status readInput(char* into, std::size_t room, std::size_t& count) {
    count = 0;
    if (!posix::inputCanBeRead()) {
        return Status::failed;
    }
    if (posix::waitReadable(-1) == posix::Wait::event) {
        return Status::interrupted;
    }
    const auto got = ::read(STDIN_FILENO, into, room);
    if (got >= 0) {
        count = static_cast<std::size_t>(got);
        return Status::done;
    }
    return errno == EINTR || errno == EAGAIN ? Status::interrupted : Status::failed;
}

bool inputWaiting() {
    if (posix::waitReadable(0) != posix::Wait::ready) {
        return false;
    }
    if (!guardExists) {
        return true;
    }
    // Readable with nothing to read: in the game's modes only a hang-up is that.
    int queued = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &queued) != 0 || queued == 0) {
        posix::hangUp();
    }
    return true;
}

void waitForInput() {
    posix::waitReadable(-1);
}

Status writeOutput(std::string_view bytes, std::size_t& written) {
    return writeAll(STDOUT_FILENO, bytes, written);
}

void writeOutputNow(std::string_view bytes) {
    writeWhatIsTaken(STDOUT_FILENO, bytes);
}

void writeEcho(std::string_view bytes) {
    std::size_t written = 0;
    writeAll(echoFd, bytes, written);
}

void discardInput() {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void holdOwnWindow() {
    // A terminal of the game's own was started for it alone, as a desktop
    // menu, `xterm -e` or a terminal's "run a command" starts one: the game
    // leads the terminal's session, with no shell between them. It closes
    // when the game ends. Started from a shell, the shell leads the session
    // and the terminal stays.
    if (!guardExists || modesTaken == 0 || inBackground || ::isatty(STDOUT_FILENO) == 0 ||
        ::tcgetsid(STDIN_FILENO) != ::getpid()) {
        return;
    }
    // Keys typed before the last lines would close it before they are read.
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    // The game's modes echo nothing; a break ends the wait as a key does.
    if (posix::waitReadable(-1) == posix::Wait::ready) {
        char key = 0;
        [[maybe_unused]] const auto got = ::read(STDIN_FILENO, &key, 1);
    }
}

void exitWith(int status) {
    std::exit(status);
}

std::uint32_t timeOfDayHundredths() {
    // The time of day in universal time: the local one would cost a read of
    // the time zone database, and any clock that moves serves the seed.
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) == 0) {
        const auto seconds = static_cast<std::uint32_t>(now.tv_sec % 86400);
        return seconds * 100 + static_cast<std::uint32_t>(now.tv_nsec / 10'000'000);
    }
    // No time of day (a 32-bit time_t after 2038 overflows): the time since
    // the system started, the process and where its stack lies still differ
    // from game to game.
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto here = reinterpret_cast<std::uintptr_t>(&now);
    return static_cast<std::uint32_t>(now.tv_nsec) ^
           static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 2654435761U) ^
           static_cast<std::uint32_t>(::getpid()) << 16U ^ static_cast<std::uint32_t>(here >> 4U);
}

} // namespace console::platform
