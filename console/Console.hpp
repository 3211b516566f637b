// SPDX-License-Identifier: MIT
#pragma once

// What the game asks of its console: output lines, whole numbers read from the
// keyboard, the keystroke test, the range and input/output checks and the end
// of the run. A write statement is a run of write calls ended by endLine(); a
// read or write statement ends with checkIo(). The lines are gathered and
// written out whole, in one go, before the game waits for input and at the
// end of the run, so that every line is on the screen before the game waits.

#include "console/RunError.hpp"

#include <cstdint>
#include <string_view>

namespace console {

// Error numbers of the run-time error stop.
inline constexpr int ioReadFailed = 100;
inline constexpr int ioWriteFailed = 101;
inline constexpr int ioBadNumber = 106;
inline constexpr int rangeCheckFailed = 201;
// Exit status after a break request.
inline constexpr int breakStatus = 255;

// Takes over the console for one game: the terminal modes of standard input,
// and the signal handlers. The run never comes back to it: every way the run
// ends (endRun, the run-time error stop, a break, a signal, a fault) gives the
// modes back before the process ends; so does the Session where it goes.
class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Adds text to the current output line.
void writeText(std::string_view text);
// Adds one character to the current output line.
void writeChar(char ch);
// Adds a number in decimal, with a leading "-" when negative and no leading
// zeros or blanks.
void writeNumber(std::int32_t value);
// Ends the line with CR LF, and with it the statement. A write that fails
// ends the run with error 101, at the wait or the end that it comes before.
void endLine();

// Reads the next whole number from the keyboard, fetching new lines as
// needed. A malformed run gives 0 and records error 106; the end of input
// gives 0. While an error is recorded it reads nothing and gives 0. A failed
// read ends the run at once with error 100.
std::int32_t readNumber();
// Discards the rest of the input line: up to and including the next CR (and
// one LF right after it) or LF.
void endInputLine();

// True when a keystroke (or the end of input) is waiting; takes nothing.
bool keyWaiting();
// Sleeps, using no processor time, until input arrives or a signal is
// recorded; a recorded break or termination is honoured here.
void sleepUntilInput();

// Gives `value` when it lies in low..high; otherwise ends the run with
// error 201 at `site`.
std::int32_t checkRange(std::int32_t value, std::int32_t low, std::int32_t high,
                        CheckSite site = CheckSite::here());
// Ends the run with the recorded input/output error at `site`, if one is recorded.
void checkIo(CheckSite site = CheckSite::here());

// Writes out the lines gathered and ends the run with `status`, unless a
// break was requested: then "^C" is written and the status is 255, or the
// write failed: then the run ends with error 101. The terminal is given back
// first.
[[noreturn]] void endRun(int status);

} // namespace console
