// SPDX-License-Identifier: MIT
#pragma once

// The bottom of the POSIX layer: where the game stands towards the terminal
// of its standard input, as a job of a shell, and the only calls that touch
// that terminal's modes and queue. A job touches its terminal only from the
// foreground: from the background a change of modes or a flush would be
// stopped by SIGTTOU, or done under the shell that owns the terminal then.

#include <termios.h>

namespace console::platform::posix {

// Where the game stands: its process group is the terminal's foreground
// one; another group is; the terminal is not the game's controlling
// terminal (a game started with `setsid`), which has no foreground to ask
// for and never stops it; or the terminal has hung up.
enum class Standing { foreground, background, uncontrolled, gone };

// Where the game stands now. Safe in a signal handler.
Standing standing();

// True when the game may touch its terminal now: in the foreground, or on a
// terminal that is not its controlling one. Safe in a signal handler.
bool ownsTerminal();

// The terminal's modes, read into `modes` while the game owns the terminal;
// false when it does not, or the terminal cannot tell. Retried when a
// signal cuts the call short. Safe in a signal handler.
bool readModes(termios& modes);

// Sets the terminal's modes to `modes` while the game owns the terminal:
// true only when they are set. Retried when a signal cuts the call short.
// Safe in a signal handler.
bool setModes(const termios& modes);

// Sets `modes` also from the background, but only while the terminal has
// exactly `left`, the modes the game set: no shell has put modes of its own
// in place since (dash after a stop that cannot be caught), so the game
// gives back the user's modes there over nobody's. True when they are set.
// Safe in a signal handler.
bool setModesOverOwn(const termios& left, const termios& modes);

// Empties the terminal's input queue while the game owns the terminal: from
// the background it would drop the typing of the shell.
void flushInput();

// True when both sets of modes are the same in every field that the
// terminal keeps.
bool sameModes(const termios& a, const termios& b);

} // namespace console::platform::posix
