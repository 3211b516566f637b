// SPDX-License-Identifier: MIT
#include "game/Draw.hpp"

#include "console/Random.hpp"

#include <cstdint>

namespace game {

void drawNumbers(Draw& draw) {
    for (LotteryNumber& slot : draw) {
        slot = LotteryNumber(static_cast<std::int32_t>(console::randomBelow(49)) + 1);
    }
}

void repairDraw(Draw& draw) {
    for (std::size_t i = 0; i < draw.size(); ++i) {
        bool repeated = false;
        for (std::size_t j = 0; j < draw.size(); ++j) {
            // Compares against slots already rewritten: three 7s become 43, 43, 7, as the last
            // finds no other 7 left.
            repeated = repeated || (j != i && draw[j] == draw[i]);
        }
        if (repeated) {
            // Mirroring keeps 1 to 49 in range; 25 maps to itself.
            draw[i] = LotteryNumber(50 - draw[i].value());
        }
    }
}

} // namespace game
