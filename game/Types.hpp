// SPDX-License-Identifier: MIT
#pragma once

#include "console/Console.hpp"

#include <array>
#include <cstdint>

namespace game {

// A whole number held in one signed byte with the declared range Low..High.
// Every store goes through the range check, which ends the run on a value
// outside the range.
template <std::int32_t Low, std::int32_t High> class RangedByte {
  public:
    RangedByte() = default;
    explicit RangedByte(std::int32_t value, console::CheckSite site = console::CheckSite::here())
        : value_(static_cast<std::int8_t>(console::checkRange(value, Low, High, site))) {}

    [[nodiscard]] std::int32_t value() const { return value_; }
    friend bool operator==(RangedByte, RangedByte) = default;

  private:
    std::int8_t value_ = 0;
};

using LotteryNumber = RangedByte<1, 49>;
using MatchCount = RangedByte<0, 7>;

// The six numbers of one line of the game, in slot order.
using Numbers = std::array<LotteryNumber, 6>;
// The player's numbers in the order typed; repeats allowed.
using Ticket = Numbers;
// The drawn numbers, slot 1 to slot 6.
using Draw = Numbers;

} // namespace game
