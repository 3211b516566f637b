// SPDX-License-Identifier: MIT
#include "console/input/KeyDecoder.hpp"
#include "console/platform/Platform.hpp"
#include "console/platform/posix/Posix.hpp"

#include <cerrno>
#include <unistd.h>

namespace console::platform {

namespace {

// How long the bytes of one key may lie apart, and how long an ESC waits for
// more before it counts as a lone Esc.
constexpr int escapeDelayMs = 100;

KeyDecoder decoder(posix::terminalKeyTable);

} // namespace

Status readKey(Key& key) {
    for (;;) {
        if (decoder.next(key)) {
            return Status::done;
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
            posix::hangUp();
        } else if (errno != EINTR && errno != EAGAIN) {
            return Status::failed;
        }
    }
}

} // namespace console::platform
