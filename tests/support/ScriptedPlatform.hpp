// SPDX-License-Identifier: MIT
#pragma once

// A scripted platform for playing whole games inside a test: linked in place
// of the real platform layer (console/platform/Platform.hpp) and of the random source
// (console/Random.hpp), under the real console services, line editor and
// number reader. The keyboard types what the script says, through the key
// decoder, or the script's input comes piped; the draw is the script's; the
// output is captured. Each game runs in a child process of its own, and the
// platform's exit ends it with what it recorded.

#include <string>
#include <vector>

namespace testing_support {

// An event that the platform records for the game, as a signal would.
enum class Signal { none, breakRequest, terminate };

struct Script {
    // Keys typed at a terminal, or bytes piped in.
    bool terminal = true;
    // What the player types (or the pipe holds) before the game starts
    // reading, final key included. At a terminal, a byte 0xFF stands for a
    // pause longer than the Esc delay; a pipe ends after its bytes.
    std::string input{};
    // Typed only once the game has slept in its final wait.
    std::string typedWhileWaiting{};
    // The raw draw, slot 1 to slot 6, as the random source gives it.
    std::vector<int> draws{};
    // A pipe's bytes come in pieces of at most this many.
    std::size_t piece = 4096;
    // `signal` is recorded once this many bytes of the input are taken.
    Signal signal = Signal::none;
    std::size_t signalAfter = 0;
    // Every write to standard output fails.
    bool failedWrites = false;
};

struct Played {
    // Everything written to standard output.
    std::string output;
    // What the terminal shows: the output and the echo of the typing, as
    // they came.
    std::string screen;
    // The exit status; -1 when the game slept with nothing left to type, and
    // -2 when it ended by the recorded signal.
    int status = 0;
    // In order: "write <bytes>" for each write to standard output, "seed",
    // "random below <n>", "wait", "discard" (the keyboard's queue emptied),
    // "exit <status>".
    std::vector<std::string> events;
    // The input that the game never took.
    std::string unread;
    // True when the terminal's modes had been given back when the run ended.
    bool modesGivenBack = false;
};

// Plays one game on the scripted platform.
Played playScripted(const Script& script);

} // namespace testing_support
