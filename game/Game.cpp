// SPDX-License-Identifier: MIT
#include "game/Game.hpp"

#include "console/Console.hpp"
#include "console/Random.hpp"
#include "game/Draw.hpp"
#include "game/Score.hpp"

#include <string_view>

namespace game {

namespace {

// The game's state: written by the sequence below, which owns it.
Ticket ticket;
Draw draw;
MatchCount hits;

void writeLine(std::string_view text) {
    console::writeText(text);
    console::endLine();
    console::checkIo();
}

} // namespace

void readTicket(Ticket& numbers) {
    for (LotteryNumber& number : numbers) {
        number = LotteryNumber(console::readNumber());
    }
    console::endInputLine();
    console::checkIo();
}

void writeNumberLine(const Numbers& numbers) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The blank goes before each number but the first, so six numbers give five blanks and
        // none trails.
        if (i > 0) {
            console::writeChar(' ');
        }
        console::writeNumber(numbers[i].value());
    }
    console::endLine();
    console::checkIo();
}

void runGame() {
    writeLine("");
    // Seeding has to come before drawNumbers, which takes its numbers from this random source.
    console::seedRandom();
    writeLine("ZANTIL - 6 from 49");
    writeLine("");
    writeLine("Input 6 numbers (after each one press ENTER)");
    readTicket(ticket);
    writeNumberLine(ticket);
    drawNumbers(draw);
    hits = MatchCount(0);
    writeLine("");
    // The repair precedes both the output and countMatches, so the numbers shown are the ones
    // scored.
    repairDraw(draw);
    writeNumberLine(draw);
    countMatches(ticket, draw, hits);
    writeLine("");
    writeLine(verdictLine(hits));
    // The test is repeated after each sleep, so waking without a key does not end the run; a key
    // already waiting skips the sleep.
    while (!console::keyWaiting()) {
        console::sleepUntilInput();
    }
    console::endRun(0);
}

} // namespace game
