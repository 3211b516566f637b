// SPDX-License-Identifier: MIT
#pragma once

#include "game/Types.hpp"

#include <string_view>

namespace game {

// Adds one to `hits` for each ticket entry whose value stands in at least one
// slot of the draw; a value typed twice counts twice.
void countMatches(const Ticket& ticket, const Draw& draw, MatchCount& hits);

// The verdict line for a count of 0 to 6.
std::string_view verdictLine(MatchCount count);

} // namespace game
