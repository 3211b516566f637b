// SPDX-License-Identifier: MIT
#pragma once

// Above where the game stands: what standard input is, and the terminal's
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

// True once the game has taken its terminal on for the run, whatever the
// terminal has now: the modes are the game's whenever it owns the terminal.
bool modesGuarded();

// True while the terminal has the game's modes and the game owns it.
bool modesHeld();

// Takes the game's modes again, if the game owns its terminal now, as after
// a stop: the modes are read first, so that a change made while the game
// was stopped (`stty`) is given back at the end, and the first time the
// game owns the terminal they become the modes found. In the background,
// notes that the terminal's keys are the shell's, until it owns it again.
void retakeModes();

// True while the game runs on in the background, where the keys are the
// shell's. No signal tells it when it is brought to the foreground again
// (`fg` sends none to a job that runs), so each look takes the modes once
// it is there.
bool awayInTheBackground();

// True when the terminal has hung up, as its closed window or dropped line.
bool terminalGone();

} // namespace console::platform::posix
