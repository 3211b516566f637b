// SPDX-License-Identifier: MIT
#pragma once

// A scripted console for playing whole games inside a test: the keyboard
// types what the script says, the random source gives the script's draw, and
// every statement, seeding, random number, range check and wait is recorded.
// Linked in place of the real console, so the game under test is the very
// code that the program runs.

#include <string>
#include <vector>

namespace testing_support {

struct Script {
    // What the player types before the game starts reading, final key included.
    std::string keyboard{};
    // Typed only once the game has slept waiting for input.
    std::string typedWhileWaiting{};
    // The raw draw, slot 1 to slot 6, as the random source gives it.
    std::vector<int> draws{};
};

struct Played {
    // Every statement written, in order, line ends included.
    std::string output;
    // The exit status, or -1 when the game slept with nothing left to type.
    int status = 0;
    // In order: "line <text>" for each statement, "seed", "random below <n>",
    // "check <value> in <low>..<high>", "wait", "end <status>".
    std::vector<std::string> events;
};

// Plays one game on the scripted console.
Played playScripted(const Script& script);

} // namespace testing_support
