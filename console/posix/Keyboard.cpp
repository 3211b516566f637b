// SPDX-License-Identifier: MIT
#include "console/KeyDecoder.hpp"
#include "console/Platform.hpp"
#include "console/posix/Posix.hpp"

#include <cerrno>
#include <unistd.h>

namespace console::platform {

namespace {

// How long the bytes of one key may lie apart, and how long an ESC waits for
// more before it counts as a lone Esc.
constexpr int escapeDelayMs = 100;

KeyDecoder decoder(posix::terminalKeyTable);
KeyList decoded;
std::size_t nextDecoded = 0;

} // namespace

Status readKey(Key& key) {
    for (;;) {
        if (nextDecoded < decoded.size()) {
            key = decoded.begin()[nextDecoded++];
            return Status::done;
        }
        decoded.clear();
        nextDecoded = 0;
        const auto wait = posix::waitReadable(decoder.pending() ? escapeDelayMs : -1);
        if (wait == posix::Wait::event) {
            return Status::interrupted;
        }
        if (wait == posix::Wait::timeout) {
            decoder.timeout(decoded);
            continue;
        }
        // One byte at a time, so that what follows the last line the game
        // needs stays queued for whatever reads the terminal next.
        char byte = 0;
        const auto count = ::read(STDIN_FILENO, &byte, 1);
        if (count == 1) {
            decoder.feed(byte, decoded);
        } else if (count == 0 || errno == EIO) {
            // The game's modes have no end-of-file key: the terminal is gone.
            posix::hangUp();
        } else if (errno != EINTR && errno != EAGAIN) {
            return Status::failed;
        }
    }
}

} // namespace console::platform
