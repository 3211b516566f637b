// SPDX-License-Identifier: MIT
#include "console/Random.hpp"
#include "game/Draw.hpp"
#include "game/Score.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using game::Draw;
using game::LotteryNumber;
using game::MatchCount;
using game::Ticket;

using Values = std::array<int, 6>;

game::Numbers numbers(const Values& values) {
    game::Numbers out;
    std::transform(values.begin(), values.end(), out.begin(),
                   [](int v) { return LotteryNumber(v); });
    return out;
}

Values values(const game::Numbers& numbers) {
    Values out{};
    std::transform(numbers.begin(), numbers.end(), out.begin(),
                   [](LotteryNumber n) { return n.value(); });
    return out;
}

TEST(RepairDraw, GivesTheStatedResultForEachExample) {
    struct Case {
        Values drawn;
        Values repaired;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},       // six different numbers stay
        {{25, 3, 25, 4, 5, 6}, {25, 3, 25, 4, 5, 6}},   // two 25s stay two 25s
        {{10, 10, 3, 4, 5, 6}, {40, 10, 3, 4, 5, 6}},   // the earlier of a pair is mirrored
        {{7, 1, 2, 3, 4, 7}, {43, 1, 2, 3, 4, 7}},      // wherever the two slots stand
        {{10, 10, 40, 4, 5, 6}, {40, 10, 10, 4, 5, 6}}, // a repair makes a repeat that stays
        {{7, 7, 7, 1, 2, 3}, {43, 43, 7, 1, 2, 3}},     // three equal numbers
        {{10, 10, 3, 4, 5, 40}, {40, 10, 3, 4, 5, 10}}, // the mirror is already drawn
        {{1, 2, 3, 10, 40, 10}, {1, 2, 3, 40, 10, 40}}, // every slot meets all five others
        {{10, 33, 47, 17, 33, 2}, {10, 17, 47, 33, 17, 2}},
        {{1, 49, 1, 49, 5, 6}, {49, 1, 49, 1, 5, 6}}, // two pairs of one class swap
        {{25, 25, 25, 25, 25, 25}, {25, 25, 25, 25, 25, 25}},
    };
    for (const Case& c : cases) {
        Draw draw = numbers(c.drawn);
        game::repairDraw(draw);
        EXPECT_EQ(values(draw), c.repaired);
    }
}

TEST(CountMatches, CountsEachTicketEntryAtMostOnceAgainstTheRepairedDraw) {
    struct Case {
        Values ticket;
        Values draw;
        int hits;
        std::string_view verdict;
    };
    const Case cases[] = {
        {{7, 7, 1, 2, 3, 4}, {7, 10, 11, 12, 13, 14}, 2, "I`m sorry... 2 ot 6. Forget it."},
        {{5, 6, 8, 9, 11, 12}, {5, 5, 40, 41, 42, 43}, 1, "Wow! You got a whole 1 out of 6!!!"},
        {{7, 7, 7, 7, 7, 7},
         {1, 2, 3, 4, 5, 7},
         6,
         "Congratulations!!! - 6 out of 6 !!! You Won!!! It really is your lucky day!"},
        {{1, 2, 3, 4, 5, 6},
         {6, 5, 4, 3, 2, 1},
         6,
         "Congratulations!!! - 6 out of 6 !!! You Won!!! It really is your lucky day!"},
        {{1, 2, 3, 4, 5, 9},
         {1, 2, 3, 4, 5, 6},
         5,
         "Bravo!!! - 5 ot 6 !!! You should try your luck in reallity."},
        {{1, 2, 3, 4, 8, 9}, {1, 2, 3, 4, 5, 6}, 4, "Bravo!! - 4 ot 6 !! Ain`t bad but try again."},
        {{1, 2, 3, 7, 8, 9},
         {1, 2, 3, 4, 5, 6},
         3,
         "Bravo! - 3 ot 6 ! You lose anything but time."},
        {{10, 11, 12, 13, 14, 15}, {1, 2, 3, 4, 5, 6}, 0, "Too bad! You got nothing this time!"},
    };
    for (const Case& c : cases) {
        MatchCount hits(0);
        game::countMatches(numbers(c.ticket), numbers(c.draw), hits);
        EXPECT_EQ(hits.value(), c.hits);
        EXPECT_EQ(game::verdictLine(hits), c.verdict);
    }
}

TEST(CountMatches, UsesTheDrawAfterTheRepair) {
    // 10, 10 repairs to 40, 10: a 40 on the ticket counts, and a single 10 once.
    Draw draw = numbers({10, 10, 3, 4, 5, 6});
    game::repairDraw(draw);
    MatchCount hits(0);
    game::countMatches(numbers({40, 10, 20, 21, 22, 23}), draw, hits);
    EXPECT_EQ(hits.value(), 2);

    // 10, 10, 40 repairs to 40, 10, 10: the drawn 40 is still there by mirroring.
    Draw moved = numbers({10, 10, 40, 4, 5, 6});
    game::repairDraw(moved);
    MatchCount none(0);
    game::countMatches(numbers({3, 7, 8, 9, 11, 12}), moved, none);
    EXPECT_EQ(none.value(), 0);
}

TEST(CountMatchesDeathTest, EveryIncrementIsRangeChecked) {
    const Ticket ticket = numbers({1, 2, 3, 4, 5, 6});
    const Draw draw = numbers({1, 2, 3, 4, 5, 6});
    EXPECT_EXIT(
        {
            MatchCount hits(2);
            game::countMatches(ticket, draw, hits);
        },
        ::testing::ExitedWithCode(201), "");
    EXPECT_EXIT(LotteryNumber(50), ::testing::ExitedWithCode(201), "");
    EXPECT_EXIT(LotteryNumber(0), ::testing::ExitedWithCode(201), "");
}

bool hasRepeat(const Values& v) {
    Values sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// True when 25 was drawn twice or three draws fall in one mirror class.
bool repairCannotSucceed(const Values& drawn) {
    std::map<int, int> perClass;
    for (const int v : drawn) {
        ++perClass[std::min(v, 50 - v)];
    }
    return perClass[25] >= 2 ||
           std::any_of(perClass.begin(), perClass.end(), [](auto c) { return c.second >= 3; });
}

TEST(DrawProperties, StayInRangeAndKeepARepeatExactlyWhenTheMirrorCannotSplitIt) {
    constexpr int games = 300000;
    console::seedRandomWith(20261222);
    int rawRepeats = 0;
    int keptRepeats = 0;
    for (int i = 0; i < games; ++i) {
        Draw draw;
        game::drawNumbers(draw);
        const Values drawn = values(draw);
        game::repairDraw(draw);
        const Values repaired = values(draw);
        for (const Values& v : {drawn, repaired}) {
            ASSERT_TRUE(std::all_of(v.begin(), v.end(), [](int x) { return x >= 1 && x <= 49; }));
        }
        ASSERT_EQ(hasRepeat(repaired), repairCannotSucceed(drawn))
            << "drawn " << ::testing::PrintToString(drawn) << " repaired "
            << ::testing::PrintToString(repaired);
        rawRepeats += hasRepeat(drawn) ? 1 : 0;
        keptRepeats += hasRepeat(repaired) ? 1 : 0;
    }
    // Exact shares: 27.26 % and 3.56 %; the bounds are about seven standard errors wide.
    EXPECT_NEAR(rawRepeats / double(games), 0.2726, 0.006);
    EXPECT_NEAR(keptRepeats / double(games), 0.0356, 0.0025);
}

TEST(DrawNumbers, IsRepeatableFromAFixedSeed) {
    console::seedRandomWith(7);
    Draw first;
    game::drawNumbers(first);
    console::seedRandomWith(7);
    Draw second;
    game::drawNumbers(second);
    EXPECT_EQ(values(first), values(second));
}

// Pearson's chi-square of `counts` against the same expectation in every cell.
double chiSquare(const std::vector<int>& counts) {
    double total = 0;
    for (const int count : counts) {
        total += count;
    }
    const double expected = total / static_cast<double>(counts.size());
    double sum = 0;
    for (const int count : counts) {
        sum += (count - expected) * (count - expected) / expected;
    }
    return sum;
}

// Far beyond the 0.1 % tail for `dof` degrees of freedom, yet a bias of a few
// per cent on any value exceeds it.
double upperBound(double dof) {
    return dof + 5 * std::sqrt(2 * dof) + 10;
}

TEST(RandomBelow, IsUniformByAChiSquareTest) {
    for (const std::uint32_t n : {2U, 3U, 49U, 1000U}) {
        console::seedRandomWith(12345 + n);
        std::vector<int> counts(n);
        for (std::uint32_t i = 0; i < n * 500; ++i) {
            const std::uint32_t value = console::randomBelow(n);
            ASSERT_LT(value, n);
            ++counts[value];
        }
        EXPECT_LT(chiSquare(counts), upperBound(n - 1.0)) << "n = " << n;
    }
    EXPECT_EQ(console::randomBelow(1), 0U);
}

TEST(DrawNumbers, CoversOneTo49Uniformly) {
    console::seedRandomWith(4711);
    std::vector<int> counts(49);
    for (int i = 0; i < 49 * 100; ++i) {
        Draw draw;
        game::drawNumbers(draw);
        for (const LotteryNumber n : draw) {
            ++counts[static_cast<std::size_t>(n.value() - 1)];
        }
    }
    EXPECT_LT(chiSquare(counts), upperBound(48));
}

// The first number drawn after seeding with each of `count` seeds in a row.
std::vector<int> firstNumbers(std::uint32_t from, int count) {
    std::vector<int> firsts;
    for (int i = 0; i < count; ++i) {
        console::seedRandomWith(from + static_cast<std::uint32_t>(i));
        Draw draw;
        game::drawNumbers(draw);
        firsts.push_back(draw[0].value());
    }
    return firsts;
}

TEST(DrawNumbers, NearbySeedsGiveUnrelatedDraws) {
    // Seeds are the time of day in hundredths: midnight, mid-morning, late evening.
    for (const std::uint32_t from : {0U, 3'600'000U, 8'630'000U}) {
        SCOPED_TRACE("seeds from " + std::to_string(from));
        const std::vector<int> firsts = firstNumbers(from, 10'001);
        std::vector<int> singles(49);
        std::vector<int> pairs(std::size_t{49} * 49);
        for (std::size_t i = 0; i + 1 < firsts.size(); ++i) {
            ++singles[static_cast<std::size_t>(firsts[i] - 1)];
            ++pairs[static_cast<std::size_t>((firsts[i] - 1) * 49 + firsts[i + 1] - 1)];
        }
        // 1 % bound for 2,400 degrees of freedom.
        EXPECT_LT(chiSquare(pairs), 2565) << "the next seed's first number depends on this one's";
        // Two-sided 0.1 % bounds for 48 degrees of freedom: too even is no chance either.
        const double single = chiSquare(singles);
        EXPECT_GT(single, 23.2);
        EXPECT_LT(single, 84.1);
    }
}

} // namespace
