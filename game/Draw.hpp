// SPDX-License-Identifier: MIT
#pragma once

#include "game/Types.hpp"

namespace game {

// Fills the draw slot by slot with numbers from 1 to 49, each drawn
// independently and uniformly from the random source, so repeats can occur.
void drawNumbers(Draw& draw);

// The mirror repair: one pass over the slots in order. A slot whose current
// value also stands in any of the five other slots is replaced by 50 minus
// that value. Each slot changes at most once, so some repeats survive.
void repairDraw(Draw& draw);

} // namespace game
