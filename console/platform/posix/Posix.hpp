// SPDX-License-Identifier: MIT
#pragma once

// What the POSIX files of the platform layer share among themselves.

#include "console/input/KeyTable.hpp"

#include <csignal>

namespace console::platform::posix {

// A descriptor that becomes readable whenever a signal is recorded from
// now on, so that a wait can include it; -1 when there is none.
int wakeDescriptor();
// Empties it, once it is readable; look at what is recorded after.
void drainWakes();

// Honours a stop and a going on that were recorded: gives the modes back
// and stops as the signal asks, and takes the modes again once the game goes
// on in the foreground. Gives whether there was any.
bool honourJobControl();

// True when a break or an ending signal is recorded and not yet taken.
bool eventRecorded();

// Gives the modes back and ends the process by `signal`.
[[noreturn]] void dieBy(int signal);

// Takes the game's modes again, if the game is in the foreground of its
// terminal.
void retakeModes();

// How a wait ended: `resumed` after the game was stopped and went on, or
// went on after a stop it could not see, which waitFor() honoured; a caller
// looks again at what it waits for.
enum class Wait { ready, event, timeout, resumed };

// Sleeps until `fd` is ready for `events` (poll's), an event is recorded, or
// `timeoutMs` passed (-1: no limit). An event recorded before the sleep, or
// during it, ends it at once.
Wait waitFor(int fd, short events, int timeoutMs);

// Sleeps until standard input can be read without blocking, as waitFor(),
// but across stops: it never gives `resumed`.
Wait waitReadable(int timeoutMs);

// The terminal has gone away: ends the process as a hang-up does.
[[noreturn]] void hangUp();

// The key table of the game's terminal, read from its terminfo entry the
// first time it is asked for (TermInfo.hpp); null where there is none.
const KeyTable* terminalKeyTable();

} // namespace console::platform::posix
