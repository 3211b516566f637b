// SPDX-License-Identifier: MIT
// Whole games played on the scripted console: the exact dialogue for given
// raw draws, and the order of the game's steps.

#include "support/Dialogue.hpp"
#include "support/ScriptedConsole.hpp"
#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::Played;
using testing_support::playScripted;
using testing_support::verdictFor;

const std::string opening =
    "\r\nZANTIL - 6 from 49\r\n\r\nInput 6 numbers (after each one press ENTER)\r\n";

struct GameCase {
    const char* name;
    std::string keyboard;
    std::vector<int> draws;
    std::string echo;
    std::string drawLine;
    int hits;
};

const GameCase games[] = {
    {"the game of the README, one number a line",
     "5\r\n17\r\n23\r\n30\r\n41\r\n49\r\nx",
     {3, 17, 44, 8, 25, 30},
     "5 17 23 30 41 49",
     "3 17 44 8 25 30",
     2},
    {"a repeat is shown repaired",
     "1 2 3 7 8 9\r\nx",
     {10, 10, 40, 4, 5, 6},
     "1 2 3 7 8 9",
     "40 10 10 4 5 6",
     0},
    {"the count is taken after the repair: the mirrored 40 counts",
     "40 41 42 43 44 45\r\nx",
     {10, 10, 3, 4, 5, 6},
     "40 41 42 43 44 45",
     "40 10 3 4 5 6",
     1},
    {"a repair that makes a repeat",
     "10 10 4 40 1 2\r\nx",
     {10, 10, 40, 4, 5, 6},
     "10 10 4 40 1 2",
     "40 10 10 4 5 6",
     4},
    {"two 25s stay", "25 3 4 5 6 7\r\nx", {25, 3, 25, 4, 5, 6}, "25 3 4 5 6 7", "25 3 25 4 5 6", 5},
    {"six hits, with repeats on the ticket",
     "7 7 7 7 7 7\r\nx",
     {1, 2, 3, 4, 5, 7},
     "7 7 7 7 7 7",
     "1 2 3 4 5 7",
     6},
    {"six hits in another order",
     "6 5 4 3 2 1\r\nx",
     {1, 2, 3, 4, 5, 6},
     "6 5 4 3 2 1",
     "1 2 3 4 5 6",
     6},
    {"three hits", "1 2 3 10 11 12\r\nx", {1, 2, 3, 4, 5, 6}, "1 2 3 10 11 12", "1 2 3 4 5 6", 3},
    {"a ticket entry typed twice counts twice",
     "7 7 1 2 3 4\r\nx",
     {7, 10, 11, 12, 13, 14},
     "7 7 1 2 3 4",
     "7 10 11 12 13 14",
     2},
    {"a number drawn twice counts once per ticket entry",
     "25 6 8 9 11 12\r\nx",
     {25, 25, 5, 40, 41, 42},
     "25 6 8 9 11 12",
     "25 25 5 40 41 42",
     1},
    {"no hit", "10 11 12 13 14 15\r\nx", {1, 2, 3, 4, 5, 6}, "10 11 12 13 14 15", "1 2 3 4 5 6", 0},
    {"forms of a number and numbers after the sixth",
     "07 +49 $31\r\n\r\n  0049\t1 2 0 99 abc\r\nx",
     {49, 1, 2, 30, 31, 32},
     "7 49 49 49 1 2",
     "49 1 2 30 31 32",
     5},
};

void PrintTo(const GameCase& c, std::ostream* out) {
    *out << c.name << ": keyboard " << testing_support::escaped(c.keyboard) << ", draws";
    for (const int number : c.draws) {
        *out << ' ' << number;
    }
    *out << ", " << c.hits << " hits";
}

class WholeGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(WholeGame, WritesTheExactDialogueAndEndsAfterTheKey) {
    const GameCase& c = GetParam();
    const Played played = playScripted({.keyboard = c.keyboard, .draws = c.draws});
    EXPECT_EQ(played.output,
              opening + c.echo + "\r\n\r\n" + c.drawLine + "\r\n\r\n" + verdictFor(c.hits) + "\r\n")
        << c.name;
    EXPECT_EQ(played.status, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Games, WholeGame, ::testing::ValuesIn(games),
                         [](const ::testing::TestParamInfo<GameCase>& test) {
                             return testing_support::nameOf(test.param.name);
                         });

TEST(WholeGame, EveryVerdictIsReached) {
    std::vector<bool> reached(7);
    for (const GameCase& c : games) {
        reached[static_cast<std::size_t>(c.hits)] = true;
    }
    EXPECT_EQ(reached, std::vector<bool>(7, true));
}

TEST(GameSequence, TakesItsStepsInOrder) {
    const Played played = playScripted({.keyboard = "10 10 4 40 1 2\r\n",
                                        .typedWhileWaiting = "x",
                                        .draws = {10, 10, 40, 4, 5, 6}});
    std::vector<std::string> expected = {"line ", "seed", "line ZANTIL - 6 from 49", "line ",
                                         "line Input 6 numbers (after each one press ENTER)"};
    for (const char* entry : {"10", "10", "4", "40", "1", "2"}) {
        expected.push_back(std::string("check ") + entry + " in 1..49");
    }
    expected.emplace_back("line 10 10 4 40 1 2");
    for (const char* slot : {"10", "10", "40", "4", "5", "6"}) {
        expected.emplace_back("random below 49");
        expected.push_back(std::string("check ") + slot + " in 1..49");
    }
    // hits set to 0, an empty line, then the repair of slots 1 and 3.
    for (const char* step : {"check 0 in 0..7", "line ", "check 40 in 1..49", "check 10 in 1..49",
                             "line 40 10 10 4 5 6"}) {
        expected.emplace_back(step);
    }
    for (int hits = 1; hits <= 4; ++hits) {
        expected.push_back("check " + std::to_string(hits) + " in 0..7");
    }
    expected.emplace_back("line ");
    expected.emplace_back("check 4 in 0..6");
    expected.push_back("line " + verdictFor(4));
    expected.emplace_back("wait");
    expected.emplace_back("end 0");
    EXPECT_EQ(played.events, expected);
}

TEST(GameSequence, WaitsForAKeyAfterTheVerdict) {
    const Played played =
        playScripted({.keyboard = "1 2 3 4 5 6\r\n", .draws = {1, 2, 3, 4, 5, 6}});
    EXPECT_EQ(played.status, -1) << "without a key the game must go on waiting";
    ASSERT_GE(played.events.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(played.events.end() - 3, played.events.end()),
              (std::vector<std::string>{"line " + verdictFor(6), "wait", "end -1"}));
}

TEST(GameSequence, ABadEntryEndsTheRunAtThatEntryWith201) {
    for (const char* keyboard :
         {"0\r\n", "7 50\r\n", "1 2 3 -3 4 5\r\n", "abc\r\n", "1 2\r\n", "1 2 3 4 5 12a\r\nx"}) {
        const Played played = playScripted({.keyboard = keyboard, .draws = {1, 2, 3, 4, 5, 6}});
        EXPECT_EQ(played.status, 201) << keyboard;
        ASSERT_EQ(played.output.substr(0, opening.size()), opening) << keyboard;
        const std::string report = played.output.substr(opening.size());
        EXPECT_TRUE(testing_support::isErrorReport(report, 201)) << keyboard << report;
        EXPECT_EQ(report.substr(21, 4), "57B6") << "the ticket entry check in game/Game.cpp";
    }
}

} // namespace
