#pragma once

// The platform layer: the only code that talks to the operating system's
// terminal, signals and file descriptors. Everything above it is plain logic.

#include <cstddef>
#include <string_view>

namespace console::terminal {

// Terminal modes of standard input: taken for the game when it is a terminal,
// given back exactly as they were found. Only one exists at a time.
class TerminalModes {
  public:
    TerminalModes();
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // True when standard input is a terminal and its modes were taken.
    [[nodiscard]] bool taken() const { return taken_; }
    // Gives the modes back; safe to call more than once.
    static void restore();

  private:
    bool taken_ = false;
};

// Installs the handlers for break (SIGINT), SIGTERM and SIGHUP, which only
// record the signal, and makes a write to a closed pipe an error, not a death.
void installSignalHandlers();

// The signal recorded and not yet honoured, or 0.
int pendingSignal();

// Ends the process by `signal`, with its default action.
[[noreturn]] void dieBySignal(int signal);

enum class Wait { input, signal, timeout };

// Sleeps until standard input has something to read (data, end of input or a
// hang-up), a signal was recorded, or `timeoutMs` passed (-1: no limit).
Wait waitForInput(int timeoutMs);

// Reads at most `room` bytes from standard input, without blocking once
// waitForInput() reported input. Gives the count, 0 at the end of input, or -1
// on failure; a read interrupted by a signal counts as 0 bytes read with
// `interrupted` set.
std::ptrdiff_t readInput(char* into, std::size_t room, bool& interrupted);

// Writes all of `bytes` to standard output; false when the write failed.
bool writeOutput(std::string_view bytes);

// Writes the echo of typed keys to the terminal they were typed on; failures
// are ignored, since nothing of the game depends on the echo.
void writeEcho(std::string_view bytes);

// Empties the terminal's input queue.
void discardInput();

} // namespace console::terminal
