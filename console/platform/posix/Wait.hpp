// SPDX-License-Identifier: MIT
#pragma once

// The one wait of the POSIX layer, above the modes and the signals: every
// sleep for input or for output goes through it, and every one honours a
// stop and a going on, and ends on a break or an ending signal.

#include "console/platform/posix/Readiness.hpp"

namespace console::platform::posix {

// How a wait ended: `resumed` after the game was stopped and went on, or
// went on after a stop it could not see, which waitFor() honoured; a caller
// looks again at what it waits for.
enum class Wait { ready, event, timeout, resumed };

// Sleeps until `fd` is ready as `direction` says (-1: watches none), an
// event is recorded, or `timeoutMs` passed (-1: no limit). An event recorded
// before the sleep, or during it, ends it at once.
Wait waitFor(int fd, Direction direction, int timeoutMs);

// Sleeps until standard input can be read without blocking, as waitFor(),
// but across stops: it never gives `resumed`. In the background, where the
// keys are the shell's, it waits only for the return to the foreground and
// ends the process when the terminal hangs up.
Wait waitReadable(int timeoutMs);

} // namespace console::platform::posix
