// SPDX-License-Identifier: MIT
#pragma once

// The platform layer: the only code that touches the terminal or the console
// window, signals and the standard streams. One implementation per platform
// (posix/, windows/); everything above it is plain logic. What
// comes up from the keyboard is Keys, whichever platform typed them.

#include "console/input/EchoScreen.hpp"
#include "console/input/Key.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console::platform {

// True when standard input is an interactive terminal, whose modes the game
// takes and whose keys it reads with the line editor.
bool inputIsTerminal();

// The terminal modes of standard input, taken for the game when it is a
// terminal and given back exactly as they were found when the guard goes.
// taken() tells that the terminal is the game's for the run: its modes are
// taken now, or, for a game started in the background, once it reaches the
// foreground, and they are read as found then. Only one exists at a time.
// restore() is safe at any moment, also from the stop and from a fault, and
// any number of times.
class TerminalModes {
  public:
    TerminalModes();
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    [[nodiscard]] bool taken() const { return taken_; }
    static void restore();

  private:
    bool taken_ = false;
};

// Installs the signal handlers, which only record what came: a break, a
// request to stop (SIGTSTP, and SIGTTIN and SIGTTOU alike) or to go on, or
// a signal that ends the process, the first of which wins. A fault
// gives the modes back in its handler and ends the process by its signal. A
// write to a closed pipe is an error, not a death. With `terminal` false no
// modes are at stake, and only the break is recorded. Then unblocks every
// signal, which a parent may have left blocked, but SIGPIPE. A stop
// and a going on are honoured by the platform itself, in each of its waits:
// the modes are given back for the stop and taken again after.
void installSignalHandlers(bool terminal);

// What the game must act on.
enum class Event { none, breakRequest, terminate };

// The most urgent event recorded and not yet taken, which is then taken.
// Takes nothing else: a stop waits for the platform's next wait.
Event takeEvent();
// Gives the modes back and ends the process by the recorded signal.
[[noreturn]] void terminate();

enum class Status { done, interrupted, failed };

// The next key typed at the terminal. Waits for it, settling escape sequences
// by the Esc delay; `interrupted` when a recorded event came first. When the
// terminal has gone away, the modes are given back and the process ends as
// a hang-up ends it.
Status readKey(Key& key);

// Reads what piped input holds, at most `room` bytes, into `into`: `count` is
// 0 at the end of input. Waits for it; `interrupted` when a recorded event
// came first.
Status readInput(char* into, std::size_t room, std::size_t& count);

// True when a key is waiting (or piped input has data or has ended); takes
// nothing. A terminal that has gone away ends the process as in readKey().
bool inputWaiting();

// Sleeps, using no processor time, until input arrives or an event is recorded.
void waitForInput();

// Writes all of `bytes` to standard output, waiting while it cannot take
// them: `done` once all went, `failed` when a write failed, `interrupted`
// when a recorded event came first, with `written` the bytes that went.
Status writeOutput(std::string_view bytes, std::size_t& written);

// Writes what standard output takes of `bytes` without waiting, and gives up
// the rest: the last lines of a run that a break or a signal ends, which a
// stalled output must not hold up.
void writeOutputNow(std::string_view bytes);

// Writes the echo of typed keys to the terminal they come from, waiting while
// it cannot take them. Failures are ignored: nothing of the game depends on
// the echo.
void writeEcho(std::string_view bytes);

// What the echo of keyboard lines knows of the screen they are typed on:
// its width now, 0 where it is unknown, and how the cursor goes back across
// its left margin.
EchoScreen echoScreen();

// True when the window's size changed since the last call: the echo asks
// echoScreen() again before the next key.
bool takeWindowChange();

// Empties the keyboard's input queue.
void discardInput();

// Called when the run ends early, its last line (a run-time error report or
// a break's "^C") written, before the modes are given back. Where the window
// is the program's own and closes when the program ends (a Windows console
// made for it; a terminal started for it alone, as by a desktop menu), waits
// for a key, unechoed, so that those lines can be read; keys typed before
// are dropped first. Anywhere else returns at once.
void holdOwnWindow();

// Ends the process with exit `status`: std::exit, which runs no more of the
// game; the caller gives the modes back first.
[[noreturn]] void exitWith(int status);

// The time of day in hundredths of a second since midnight; where the clock
// cannot be read, another value that differs from run to run.
std::uint32_t timeOfDayHundredths();

} // namespace console::platform
