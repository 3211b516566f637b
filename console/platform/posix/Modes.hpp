// SPDX-License-Identifier: MIT
#pragma once

// The bottom of the POSIX layer: what standard input is, and the terminal's
// modes, as found and as the game sets them. TerminalModes (Platform.hpp)
// takes them and gives them back; the layers above ask here which modes the
// terminal has and take them again after a stop.

namespace console::platform::posix {

// What standard input is, found once: a terminal, a regular file, which
// never keeps a read waiting, a descriptor that can never be read (open for
// writing only, or of a kind that has no read), or anything else (a pipe, a
// socket, a device).
enum class Input { terminal, file, unreadable, other };
Input input();

// True once the game has taken the modes of its terminal, for the rest of
// the run, whatever the terminal has now.
bool modesGuarded();

// True while the terminal has the game's modes and the game is in its
// foreground.
bool modesHeld();

// Takes the game's modes again, if the game is in the foreground of its
// terminal; in the background, notes that the terminal's keys are the
// shell's, until the modes are taken again.
void retakeModes();

// True while the game runs on in the background, where the keys are the
// shell's. No signal tells it when it is brought to the foreground again
// (`fg` sends none to a job that runs), so each look takes the modes again
// once it is there.
bool awayInTheBackground();

// True when the terminal has hung up, as its closed window or dropped line.
bool terminalGone();

} // namespace console::platform::posix
