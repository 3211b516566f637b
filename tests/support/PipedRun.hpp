// SPDX-License-Identifier: MIT
#pragma once

// Runs the program under test as a child process with its standard input
// and output on pipes, files or devices, for the end-to-end tests.

#include "support/Process.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

using namespace std::chrono_literals;

struct PipedRun {
    std::string out;
    Ending ending;
    long peakKilobytes = 0; // the child's peak resident memory
};

// Where standard input and output of a piped run come from and go to.
// With `file`, the input (without any filler) is in a regular file.
// Standard input that can never be read: `writeEnd`, the write end of a pipe
// (as `0>&1` gives); `epoll`, an epoll descriptor; `pathOnly`, a directory
// opened with O_PATH. `stalled`: a pipe that is full when the program starts
// and that the test reads only once the program has ended.
enum class Stdin { pipe, file, devNull, devZero, closed, writeEnd, epoll, pathOnly };
enum class Stdout { pipe, devFull, closedReader, file, stalled };

struct PipeOptions {
    Stdin in = Stdin::pipe;
    Stdout out = Stdout::pipe;
    // Keeps the input pipe open after the input, so that the program blocks
    // in a read, and sends this signal once the prompt has come out and the
    // program is blocked (or, with /dev/zero, reading on; or, with a stalled
    // output, once it is blocked in its first write).
    int signalAfterPrompt = 0;
    // Keeps the input pipe open after the input, until the program ends.
    bool keepInputOpen = false;
    // How long the run may take; a program still running then is killed.
    std::chrono::milliseconds limit = 10s;
    // After the input, this many copies of `filler`, then `afterFiller`:
    // a long input that the test itself never holds in memory.
    std::size_t fillerBytes = 0;
    char filler = ' ';
    std::string_view afterFiller{};
    std::vector<Limit> limits{};
    // Signals blocked when the program starts, as a parent may leave them.
    std::vector<int> blockedSignals{};
    // Further environment variables for the program.
    std::vector<std::pair<std::string, std::string>> environment{};
};

// Runs the program with `input` fed through a pipe (then closed) and its
// standard output collected, from the pipe or the file; gives up after the
// limit.
PipedRun runPiped(std::string_view input, const PipeOptions& options = {});

} // namespace testing_support
