// SPDX-License-Identifier: MIT
#pragma once

#include "game/Types.hpp"

namespace game {

// Plays exactly one game on the console, from the first line to the final
// keystroke, and ends the process: status 0 after the keystroke, or earlier
// through the run-time error stop or a break.
[[noreturn]] void runGame();

// Fills the ticket from the keyboard as one read statement: six numbers, each
// range-checked to 1..49 as it is stored; the rest of the sixth number's input
// line is discarded.
void readTicket(Ticket& numbers);

// Writes six numbers in decimal, one blank apart, as one line.
void writeNumberLine(const Numbers& numbers);

} // namespace game
