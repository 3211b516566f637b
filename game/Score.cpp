// SPDX-License-Identifier: MIT
#include "game/Score.hpp"

#include <algorithm>
#include <array>

namespace game {

namespace {

// Scores a ticket against a draw and words the outcome. The count that countMatches builds is the
// index into this table, so the order of the lines matters: entry 0 is for no match, entry 6 for
// six.
constexpr std::array<std::string_view, 7> verdicts = {
    "Too bad! You got nothing this time!",
    "Wow! You got a whole 1 out of 6!!!",
    "I`m sorry... 2 ot 6. Forget it.",
    "Bravo! - 3 ot 6 ! You lose anything but time.",
    "Bravo!! - 4 ot 6 !! Ain`t bad but try again.",
    "Bravo!!! - 5 ot 6 !!! You should try your luck in reallity.",
    "Congratulations!!! - 6 out of 6 !!! You Won!!! It really is your lucky day!",
};

} // namespace

void countMatches(const Ticket& ticket, const Draw& draw, MatchCount& hits) {
    for (const LotteryNumber entry : ticket) {
        if (std::find(draw.begin(), draw.end(), entry) != draw.end()) {
            hits = MatchCount(hits.value() + 1);
        }
    }
}

std::string_view verdictLine(MatchCount count) {
    // The upper bound is 7 - 1 = 6, so a MatchCount of 7, which its type allows, stops here and
    // never indexes past the table.
    const auto index =
        console::checkRange(count.value(), 0, static_cast<std::int32_t>(verdicts.size()) - 1);
    return verdicts[static_cast<std::size_t>(index)];
}

} // namespace game
