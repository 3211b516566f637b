// SPDX-License-Identifier: MIT
#pragma once

// Runs the program under test in a real pseudo-terminal, for the end-to-end
// tests: keys typed as a keyboard types them, output as the terminal gives
// it, and the terminal's modes and input queue looked at.

#include "support/Process.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <utility>
#include <vector>

namespace testing_support {

using namespace std::chrono_literals;

struct TerminalOptions {
    // Queued on the terminal before the program starts.
    std::string typeahead{};
    // A shell to start in place of the program, as its argument vector; the
    // program's path is in its environment as ZANTIL, and PS1 is "$ ".
    std::vector<std::string> shell{};
    // TERM for the program; none leaves it unset.
    std::optional<std::string> term = "xterm-256color";
    // Standard input is the terminal opened read-only, and standard output a
    // file (see outputFile()).
    bool readOnlyInput = false;
    // False: the program runs in a session of its own that the terminal does
    // not control, as some launchers start programs.
    bool controlling = true;
    // The terminal's open file is set to non-blocking before the program starts.
    bool nonBlocking = false;
    // Standard input is the terminal opened write-only, which cannot be read.
    bool writeOnlyInput = false;
    // Further environment variables for the program.
    std::vector<std::pair<std::string, std::string>> environment{};
    std::vector<Limit> limits{};
    // Signals blocked when the program starts, as a parent may leave them.
    std::vector<int> blockedSignals{};
    // The terminal's output is stopped before the program starts, as by
    // XOFF, until startOutput().
    bool outputStopped = false;
    // The window's width in columns, 24 rows high; 0 leaves the size unset,
    // as a new pseudo-terminal has it.
    unsigned short columns = 0;
};

// The program running in a pseudo-terminal of its own. The test holds both
// ends, so the terminal outlives the program and its modes and input queue can
// be looked at after it has ended.
class TerminalRun {
  public:
    // Starts the program, or the shell, on a new terminal whose leader it is.
    explicit TerminalRun(const TerminalOptions& options = {});
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Types bytes as a keyboard would.
    void type(std::string_view keys);
    // Types `keys` over and over, without a pause, for as long as the program
    // runs, at most for `limit`; gives whether it ended while they came.
    bool floodUntilEnd(std::string_view keys, std::chrono::milliseconds limit = 5s);
    // Collects output until it holds `text` or `limit` passed; gives
    // whether it did.
    bool waitFor(std::string_view text, std::chrono::milliseconds limit = 5s);
    // Collects output until `done` holds for it or `limit` passed.
    bool waitUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds limit = 5s);
    // Collects output until the program is asleep, as it is while it waits
    // for input, or `limit` passed; gives whether it was. Under a shell,
    // `pid` names the process to wait for.
    bool waitAsleep(pid_t pid = 0, std::chrono::milliseconds limit = 5s);
    // Collects output until the terminal's modes are `modes`, or differ from
    // those it had before the program started when `modes` is null.
    bool waitForModes(const termios* modes = nullptr, std::chrono::milliseconds limit = 5s);
    // Everything the program has written so far.
    [[nodiscard]] const std::string& output() const { return output_; }
    // Waits for the program to end; a still running program after `limit`
    // is killed and reported as status -1.
    Ending wait(std::chrono::milliseconds limit = 5s);
    // Ends a run that waits for a key before it ends, as one in a terminal of
    // its own does after a run-time error report or a break: once the program
    // is asleep, types a key, then waits for the end as wait() does.
    Ending endByAKey(std::chrono::milliseconds limit = 5s);
    // Stops the terminal's output, as XOFF does: a write to it blocks until
    // startOutput().
    void stopOutput() const;
    void startOutput() const;
    // Sends a signal to the program.
    void signal(int sig) const;
    // Sets the window's width, as a terminal window resized does: the
    // program's process group gets SIGWINCH.
    void resize(unsigned short columns) const;
    // Closes the terminal's controlling side, as a closed terminal window does.
    void hangUp();
    // Modes of the terminal now, and as they were before the program started.
    [[nodiscard]] termios modes() const;
    [[nodiscard]] const termios& modesBefore() const { return before_; }
    // True when the terminal's open file is set to non-blocking.
    [[nodiscard]] bool nonBlocking() const;
    // Bytes still waiting in the terminal's input queue.
    [[nodiscard]] int queuedInput() const;
    // Processor time the program has used, in clock ticks.
    [[nodiscard]] long cpuTicks() const;
    // The program's scheduler state letter (R running, S sleeping, ...).
    [[nodiscard]] char state() const;
    // What the program wrote to its standard output file.
    [[nodiscard]] std::string outputFile() const;
    // Under a shell: the process id of the program that the shell started,
    // or that a program the shell started started (setsid -w), or -1.
    [[nodiscard]] pid_t childProgram() const;

  private:
    // Waits up to `limit` for output, then collects all that is there.
    void collectOutput(std::chrono::milliseconds limit);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    Ending ending_;
    termios before_{};
    std::string output_;
    std::string outputPath_;
};

// True when both sets of terminal modes are the same in every field.
bool sameModes(const termios& a, const termios& b);

} // namespace testing_support
