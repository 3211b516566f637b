// SPDX-License-Identifier: MIT
// The keyboard, or whatever standard input is: keys from a terminal, bytes
// from a pipe or a file, the keystroke test, and the wait for a key of a
// terminal of the game's own.
#include "console/input/KeyDecoder.hpp"
#include "console/platform/Platform.hpp"
#include "console/platform/posix/Extensions.hpp"
#include "console/platform/posix/Modes.hpp"
#include "console/platform/posix/Signals.hpp"
#include "console/platform/posix/Standing.hpp"
#include "console/platform/posix/TermInfo.hpp"
#include "console/platform/posix/Wait.hpp"

#include <cerrno>
#include <unistd.h>

namespace console::platform {

namespace {

// How long the bytes of one key may lie apart, and how long an ESC waits for
// more before it counts as a lone Esc.
constexpr int escapeDelayMs = 100;

KeyDecoder decoder(posix::terminalKeyTable);

bool inputCanBeRead() {
    return posix::input() != posix::Input::unreadable;
}

} // namespace

Status readKey(Key& key) {
    for (;;) {
        if (decoder.next(key)) {
            return Status::done;
        }
        if (!decoder.waiting()) {
            decoder.prepare();
        }
        const auto wait = posix::waitReadable(decoder.waiting() ? escapeDelayMs : -1);
        if (wait == posix::Wait::event) {
            return Status::interrupted;
        }
        if (wait == posix::Wait::timeout) {
            decoder.pause();
            continue;
        }
        // One byte at a time, so that what follows the last line the game
        // needs stays queued for whatever reads the terminal next.
        char byte = 0;
        const auto count = ::read(STDIN_FILENO, &byte, 1);
        if (count == 1) {
            decoder.add({&byte, 1});
        } else if (count == 0 || errno == EIO) {
            // The game's modes have no end-of-file key: the terminal is gone.
            posix::endByHangUp();
        } else if (errno != EINTR && errno != EAGAIN) {
            return Status::failed;
        }
    }
}

Status readInput(char* into, std::size_t room, std::size_t& count) {
    count = 0;
    if (!inputCanBeRead()) {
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
    if (!posix::modesGuarded()) {
        return true;
    }
    // Readable with nothing to read: in the game's modes only a hang-up is that.
    int queued = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &queued) != 0 || queued == 0) {
        posix::endByHangUp();
    }
    return true;
}

void waitForInput() {
    posix::waitReadable(-1);
}

void discardInput() {
    posix::flushInput();
}

void holdOwnWindow() {
    // A terminal of the game's own was started for it alone, as a desktop
    // menu, `xterm -e` or a terminal's "run a command" starts one: the game
    // leads the terminal's session, with no shell between them. It closes
    // when the game ends. Started from a shell, the shell leads the session
    // and the terminal stays.
    // The game leads its session, and the terminal is the session's: only the
    // controlling terminal has a foreground process group to tell. (Asked
    // this way rather than with tcgetsid, which qemu-user cannot pass on.)
    if (!posix::modesHeld() || ::isatty(STDOUT_FILENO) == 0 || ::getsid(0) != ::getpid() ||
        posix::standing() != posix::Standing::foreground) {
        return;
    }
    // Keys typed before the last lines would close it before they are read.
    posix::flushInput();
    // The game's modes echo nothing; a break ends the wait as a key does,
    // and a signal that ends the run ends it by that signal.
    if (posix::waitReadable(-1) == posix::Wait::ready) {
        char key = 0;
        [[maybe_unused]] const auto got = ::read(STDIN_FILENO, &key, 1);
    } else if (takeEvent() == Event::terminate) {
        terminate();
    }
}

} // namespace console::platform
