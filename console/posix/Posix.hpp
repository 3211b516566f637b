// SPDX-License-Identifier: MIT
#pragma once

// What the POSIX files of the platform layer share among themselves.

#include "console/KeyTable.hpp"

#include <csignal>

namespace console::platform::posix {

// The signal mask while the game waits: the one it was started with.
const sigset_t& waitMask();

// True when an event is recorded and not yet taken.
bool eventRecorded();

// Gives the modes back and ends the process by `signal`.
[[noreturn]] void dieBy(int signal);

// Takes the game's modes again, if the game is in the foreground of its
// terminal.
void retakeModes();

enum class Wait { ready, event, timeout };

// Sleeps until standard input can be read without blocking, an event is
// recorded, or `timeoutMs` passed (-1: no limit). Signals are delivered only
// in here, so none recorded before the sleep is missed.
Wait waitReadable(int timeoutMs);

// The terminal has gone away: ends the process as a hang-up does.
[[noreturn]] void hangUp();

// The key strings of the terminal that `name` names (TERM when null), from
// its terminfo entry; false where there is none.
bool loadKeyTable(const char* name, KeyTable& into);

// The key table of the game's terminal, read the first time it is asked for.
const KeyTable* terminalKeyTable();

} // namespace console::platform::posix
