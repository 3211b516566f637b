// SPDX-License-Identifier: MIT
#pragma once

// The signals, above the terminal's modes: handlers that only record what
// came, the wake-up pipe that lets a wait see it, job control, and the end
// of the process by a signal. Platform.hpp's installSignalHandlers(),
// takeEvent() and terminate() are here too.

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

// The SIGXFSZ recorded was the one that the file-size limit raises with the
// write that failed for it: that is a failed write, not a signal to end on.
void forgetFileSizeSignal();

// Gives the modes back and ends the process by `signal`.
[[noreturn]] void endBySignal(int signal);

// The terminal has gone away: gives the modes back and ends the process as a
// hang-up does.
[[noreturn]] void endByHangUp();

} // namespace console::platform::posix
